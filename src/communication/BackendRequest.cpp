#include "communication/BackendRequest.h"

#include "communication/BackendCall.h"
#include "communication/BackendReply.h"
#include "framework/async/events/ExtraInfoError.h"
#include "framework/async/events/SimpleError.h"
#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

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
    m_reply = BackendCall::network()->post(m_encoded.request, m_encoded.body);
    connect(m_reply, &QNetworkReply::finished, this, &BackendRequest::reply_finished);
    if (m_timeoutMs > 0) // a time-out of 0 waits for the transport alone
        m_timer->start(m_timeoutMs);
}

// Drops the try in flight: its reply is aborted and will not be heard from.
void BackendRequest::stopTry() {
    m_timer->stop();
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

void BackendRequest::reply_finished() {
    QNetworkReply* reply = m_reply.data();
    if (!reply || sender() != reply)
        return;
    m_timer->stop();
    m_reply.clear();
    releaseAnswered();
    m_answered = reply;
    if (reply->error() != QNetworkReply::NoError) {
        communicationFailure(std::make_shared<ExtraInfoError>(
            QStringLiteral("Falha na comunicação com o servidor."),
            QStringLiteral("Erro:") + reply->errorString() + QLatin1Char('\n')));
        return;
    }
    const std::optional<BackendResponsePtr> response =
        BackendReply::read(reply->readAll(), m_dataFormat, m_extraInfo);
    if (!response) {
        communicationFailure(std::make_shared<ExtraInfoError>(
            QStringLiteral("A resposta do servidor não pôde ser interpretada."), m_extraInfo));
        return;
    }
    finish(*response);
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

// A reply of an earlier try that has been read.
void BackendRequest::releaseAnswered() {
    if (QNetworkReply* old = m_answered.data()) {
        m_answered.clear();
        old->deleteLater();
    }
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
