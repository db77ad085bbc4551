#pragma once

#include "tv/player/HttpReply.h"

#include <QPointer>

class QNetworkReply;

// An HttpReply over a QNetworkReply, which it owns and aborts when it goes away. The body is taken from
// the network layer as it arrives, so that a cap on it holds at once, whatever the server declares.
class NetworkHttpReply : public HttpReply {
    Q_OBJECT
public:
    // maxBodyBytes <= 0: no cap.
    NetworkHttpReply(QNetworkReply* reply, qint64 maxBodyBytes, QObject* parent);
    ~NetworkHttpReply() override;

    void abort() override;

    // The network layer's read buffer while a body arrives: it stops reading from the socket past it,
    // so that a fast server cannot fill memory between two turns of the event loop.
    static constexpr qint64 READ_BUFFER_BYTES = 256 * 1024;

private:
    void checkDeclaredLength();
    void takeAvailable();
    void end();
    void refuse(HttpResult::Outcome outcome);
    bool overCap(qint64 bytes) const { return m_maxBodyBytes > 0 && bytes > m_maxBodyBytes; }
    static HttpResult::Outcome outcomeOf(QNetworkReply* reply, int status);

    QPointer<QNetworkReply> m_reply;
    qint64 m_maxBodyBytes;
    int m_redirects = 0;
    QByteArray m_body;
};
