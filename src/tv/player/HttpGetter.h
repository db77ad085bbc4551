#pragma once

#include <QUrl>

class HttpReply;
class QObject;

// GET of bytes for the players' piece downloads: status, progress and abort, nothing more. The real one
// runs on QNetworkAccessManager; tests install one that answers requests themselves.
class HttpGetter {
public:
    virtual ~HttpGetter() = default;

    // Starts a GET; the reply belongs to parent. A body longer than maxBodyBytes (when positive) ends
    // the request as soon as the cap is passed, with the outcome TooLarge: nothing past it is kept.
    // Only http and https addresses are asked for; any other fails as a connection that could not be
    // made. Redirects are followed at most MAX_REDIRECTS times.
    virtual HttpReply* get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) = 0;

    static constexpr int MAX_REDIRECTS = 3;
    // Whether an address is one the getter asks for (http or https with a host).
    static bool isFetchable(const QUrl& url);

    // The installed getter (the network one unless a test installed another).
    static HttpGetter& instance();
    // Installs getter (not owned); nullptr restores the network one.
    static void setInstance(HttpGetter* getter);
};
