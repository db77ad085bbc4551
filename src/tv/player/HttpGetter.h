#pragma once

#include <QUrl>

class HttpReply;
class QObject;

// GET of bytes for the players' piece downloads: status, progress and abort, nothing more. The real one
// runs on QNetworkAccessManager; tests install one that answers requests themselves.
class HttpGetter {
public:
    virtual ~HttpGetter() = default;

    // Starts a GET; the reply belongs to parent.
    virtual HttpReply* get(const QUrl& url, QObject* parent) = 0;

    // The installed getter (the network one unless a test installed another).
    static HttpGetter& instance();
    // Installs getter (not owned); nullptr restores the network one.
    static void setInstance(HttpGetter* getter);
};
