#pragma once

#include "tv/player/HttpGetter.h"

class QNetworkAccessManager;

// GET over Qt Network, with one access manager shared by every request of the process so that
// connections to the content servers are kept alive between pieces.
class NetworkHttpGetter : public HttpGetter {
public:
    NetworkHttpGetter();
    ~NetworkHttpGetter() override;

    HttpReply* get(const QUrl& url, qint64 maxBodyBytes, QObject* parent) override;

private:
    QNetworkAccessManager* m_network;
};
