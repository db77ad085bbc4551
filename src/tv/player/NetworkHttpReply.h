#pragma once

#include "tv/player/HttpReply.h"

#include <QPointer>

class QNetworkReply;

// An HttpReply over a QNetworkReply, which it owns and aborts when it goes away.
class NetworkHttpReply : public HttpReply {
    Q_OBJECT
public:
    NetworkHttpReply(QNetworkReply* reply, QObject* parent);
    ~NetworkHttpReply() override;

    void abort() override;

private:
    void end();
    static HttpResult::Outcome outcomeOf(QNetworkReply* reply, int status);

    QPointer<QNetworkReply> m_reply;
};
