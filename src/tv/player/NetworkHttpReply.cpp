#include "tv/player/NetworkHttpReply.h"

#include <QNetworkReply>

NetworkHttpReply::NetworkHttpReply(QNetworkReply* reply, QObject* parent)
    : HttpReply(parent), m_reply(reply) {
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
    m_reply = nullptr;
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() ? status.toInt() : -1;
    result.outcome = outcomeOf(reply, result.status);
    result.body = reply->readAll();
    reply->deleteLater();
    emit finished(result);
}
