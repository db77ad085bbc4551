#include "communication/BackendRequest.h"

#include "communication/BackendCall.h"
#include "communication/BackendReply.h"
#include "communication/BackendReplyLimits.h"
#include "framework/async/events/ExtraInfoError.h"
#include "framework/async/events/SimpleError.h"
#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {
constexpr qint64 kReadBufferBytes = 1024 * 1024;
}

BackendRequest::BackendRequest(BackendCall* call, Encoded encoded, QString callCode,
                               QStringList reportedCodes, int dataFormat, int timeoutSeconds, int tries)
    : QObject(call), m_call(call), m_encoded(std::move(encoded)), m_callCode(std::move(callCode)),
      m_reportedCodes(std::move(reportedCodes)), m_dataFormat(dataFormat),
      m_timeoutMs(qMax(0, timeoutSeconds) * 1000), m_tries(tries),
      m_timer(TimeSource::instance().createTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &Timer::timeout, this, &BackendRequest::timeout_run);
}

BackendRequest::~BackendRequest() {
    stopTry();
}

void BackendRequest::startTry() {
    ++m_tryCount;
    m_body.clear();
    m_reply = BackendCall::network()->post(m_encoded.request, m_encoded.body);
    capReadBuffer(m_reply);
    connect(m_reply, &QNetworkReply::readyRead, this, &BackendRequest::reply_readyRead);
    connect(m_reply, &QNetworkReply::finished, this, &BackendRequest::reply_finished);
    if (m_timeoutMs > 0) // a time-out of 0 waits for the transport alone
        m_timer->start(m_timeoutMs);
}

// The body is taken as it comes, so that neither this nor the network's own buffer grows past the limit
// before the try is given up. The network layer reads on a thread of its own and hears of the cap only
// once it holds the request: set right after post() it is lost, since the request is handed over a turn
// later, and a fast endless body then piles up unread (no readyRead comes while more data is queued)
// until the time-out. So it is set again on the turn after the hand-over (queued behind it, not a timer:
// no clock is involved), which puts it ahead of the first byte of the reply on the network thread.
void BackendRequest::capReadBuffer(QNetworkReply* reply) {
    reply->setReadBufferSize(kReadBufferBytes);
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(kReadBufferBytes); }, Qt::QueuedConnection);
}

// Drops the try in flight: its reply is aborted and will not be heard from.
void BackendRequest::stopTry() {
    m_timer->stop();
    m_body.clear();
    if (QNetworkReply* reply = m_reply.data()) {
        m_reply.clear();
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        delete reply;
    }
}

void BackendRequest::timeout_run() {
    stopTry();
    communicationFailure(
        std::make_shared<SimpleError>(QStringLiteral("Tempo esgotado na comunicação com o servidor.")));
}

void BackendRequest::reply_readyRead() {
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply || takeBody(reply))
        return;
    // Past the limit: the try is given up at once, however much more is coming.
    m_timer->stop();
    m_reply.clear();
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater(); // it is still emitting
    uninterpretable();
}

// Moves what has arrived into the body; false once the body is past the limit (then noted in the extra
// information).
bool BackendRequest::takeBody(QNetworkReply* reply) {
    const qint64 room = BackendReplyLimits::maxReplyBytes + 1 - m_body.size();
    m_body += reply->read(qMin(room, reply->bytesAvailable()));
    if (m_body.size() <= BackendReplyLimits::maxReplyBytes)
        return true;
    BackendReply::noteFailure(
        QStringLiteral("resposta com mais de %1 bytes").arg(BackendReplyLimits::maxReplyBytes), m_body,
        m_body.size(), m_extraInfo);
    m_body.clear();
    return false;
}

void BackendRequest::uninterpretable() {
    communicationFailure(std::make_shared<ExtraInfoError>(
        QStringLiteral("A resposta do servidor não pôde ser interpretada."), m_extraInfo));
}

void BackendRequest::reply_finished() {
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    m_timer->stop();
    m_reply.clear();
    // Read here and nowhere else: it goes (with its read buffer) once it has finished emitting.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        transferFailed(reply->errorString());
        return;
    }
    if (!takeBody(reply)) {
        uninterpretable();
        return;
    }
    if (isCutShort(reply)) {
        transferFailed(QStringLiteral("resposta incompleta, %1 de %2 bytes")
                           .arg(m_body.size())
                           .arg(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()));
        return;
    }
    const std::optional<BackendResponsePtr> response =
        BackendReply::read(std::exchange(m_body, {}), m_dataFormat, m_extraInfo);
    if (!response) {
        uninterpretable();
        return;
    }
    finish(*response);
}

// The transfer broke (reason says how): what arrived is dropped and the try counts as failed.
void BackendRequest::transferFailed(const QString& reason) {
    m_body.clear();
    communicationFailure(
        std::make_shared<ExtraInfoError>(QStringLiteral("Falha na comunicação com o servidor."),
                                         QStringLiteral("Erro:") + reason + QLatin1Char('\n')));
}

// A connection closed before the promised length arrived can still end without an error from the
// network layer; such a body is a broken transfer, not a reply. A compressed transfer's length is of the
// compressed bytes, so it is not compared with what was read.
bool BackendRequest::isCutShort(QNetworkReply* reply) const {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (!length.isValid() || reply->hasRawHeader("Content-Encoding"))
        return false;
    return m_body.size() < length.toLongLong();
}

bool BackendRequest::triesLeft() const {
    return m_tries <= 0 || m_tryCount < m_tries;
}

void BackendRequest::communicationFailure(const ErrorPtr& error) {
    if (triesLeft()) {
        startTry();
        return;
    }
    auto response = std::make_shared<BackendResponse>(false);
    response->setErrorCode(BackendResponse::ERROR_COMMUNICATION);
    response->setError(error);
    finish(response);
}

void BackendRequest::finish(const BackendResponsePtr& response) {
    response->setCallCode(m_callCode);
    // The call may destroy itself (and this request) while it delivers.
    QPointer<BackendRequest> alive(this);
    m_delivering = true;
    m_call->deliver(this, response);
    if (alive)
        m_delivering = false;
}
