#include "tv/player/NetworkHttpReply.h"

#include <QNetworkReply>

NetworkHttpReply::NetworkHttpReply(QNetworkReply* reply, qint64 maxBodyBytes, QObject* parent)
    : HttpReply(parent), m_reply(reply), m_maxBodyBytes(maxBodyBytes) {
    reply->setReadBufferSize(READ_BUFFER_BYTES);
    connect(reply, &QNetworkReply::metaDataChanged, this, &NetworkHttpReply::checkDeclaredLength);
    connect(reply, &QNetworkReply::readyRead, this, &NetworkHttpReply::takeAvailable);
    connect(reply, &QNetworkReply::redirected, this, [this] { ++m_redirects; });
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpReply::progress);
    connect(reply, &QNetworkReply::finished, this, &NetworkHttpReply::end);
}

NetworkHttpReply::~NetworkHttpReply() {
    abort();
}

void NetworkHttpReply::abort() {
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// A declared length past the cap fails before a byte of the body is read.
void NetworkHttpReply::checkDeclaredLength() {
    if (!m_reply)
        return;
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && overCap(length.toLongLong()))
        refuse(HttpResult::Outcome::TooLarge);
}

void NetworkHttpReply::takeAvailable() {
    if (!m_reply)
        return;
    if (overCap(m_body.size() + m_reply->bytesAvailable()))
        return refuse(HttpResult::Outcome::TooLarge);
    m_body.append(m_reply->readAll());
}

// Ends the request early: the transfer is aborted, not drained, and nothing of the body is kept.
void NetworkHttpReply::refuse(HttpResult::Outcome outcome) {
    HttpResult result;
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : -1;
    result.outcome = outcome;
    result.redirects = m_redirects;
    abort();
    m_body = QByteArray();
    emit finished(result);
}

HttpResult::Outcome NetworkHttpReply::outcomeOf(QNetworkReply* reply, int status) {
    if (reply->error() == QNetworkReply::NoError)
        return HttpResult::Outcome::Completed;
    // No answer at all (refused, reset or closed before the headers, a name that does not resolve):
    // the server is not there. A failure after the headers is a failed answer of a server that is.
    if (status < 0)
        return HttpResult::Outcome::ConnectionFailed;
    // An error status (404, 500) is an answer: the reply carries it and its body.
    return reply->error() >= QNetworkReply::ContentAccessDenied && status >= 400
               ? HttpResult::Outcome::Completed
               : HttpResult::Outcome::Failed;
}

void NetworkHttpReply::end() {
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    takeAvailable();
    if (!m_reply)
        return; // the rest passed the cap
    m_reply = nullptr;
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : -1;
    result.outcome = outcomeOf(reply, result.status);
    result.redirects = m_redirects;
    result.body = std::exchange(m_body, QByteArray());
    reply->deleteLater();
    emit finished(result);
}
