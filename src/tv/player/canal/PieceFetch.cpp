/*
 * Races one HTTP request against a single-shot timer and reduces whichever ends first to one
 * Outcome. Both paths finish in answer(), and m_done doubles as the state they share: once it is
 * empty, through an answer or cancel(), later progress and results are ignored. Deletion is
 * deferred to the event loop, so the object outlives the callback it is running.
 */
#include "tv/player/canal/PieceFetch.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"
#include "tv/player/HttpGetter.h"
#include "tv/player/HttpReply.h"

#include <cmath>

PieceFetch::PieceFetch(HttpGetter& http, const QUrl& url, qint64 deadlineMs, qint64 maxBodyBytes, Done done,
                       QObject* parent)
    : QObject(parent), m_startMs(TimeSource::instance().elapsedMs()), m_deadlineMs(deadlineMs),
      m_done(std::move(done)) {
    m_deadline = TimeSource::instance().createTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &Timer::timeout, this, &PieceFetch::onDeadline);
    m_deadline->start(deadlineMs);
    m_reply = http.get(url, maxBodyBytes, this);
    connect(m_reply, &HttpReply::progress, this, &PieceFetch::onProgress);
    connect(m_reply, &HttpReply::finished, this, &PieceFetch::onFinished);
}

void PieceFetch::onProgress(qint64 loaded, qint64 total) {
    // Without a known total the loaded share cannot be computed, so the deadline stays as it is.
    if (m_extended || !m_done || total <= 0)
        return;
    const qint64 left = m_deadlineMs - (TimeSource::instance().elapsedMs() - m_startMs);
    if (left <= 0 || left >= EXTEND_WHEN_LEFT * m_deadlineMs ||
        double(loaded) / double(total) < EXTEND_WHEN_LOADED)
        return;
    m_extended = true;
    // Restarting replaces the running timeout, so the time left is added back: with a 10000 ms
    // deadline and 75 % loaded at 8000 ms, the timer restarts with 2000 + 3000 ms and fires at
    // 13000.
    m_deadline->start(left + qint64(std::llround(EXTEND_WHEN_LEFT * m_deadlineMs)));
}

void PieceFetch::cancel() {
    // Cleared before the abort, so that a finish reported because of it finds no callback to call.
    m_done = nullptr;
    m_deadline->stop();
    m_reply->abort();
    deleteLater();
}

void PieceFetch::onDeadline() {
    m_reply->abort();
    answer(Outcome::DeadlinePassed);
}

void PieceFetch::onFinished(const HttpResult& result) {
    m_deadline->stop();
    // A negative status stands for none and counts as 200, so such a completed transfer still
    // delivers its body.
    const int status = result.status < 0 ? 200 : result.status;
    if (result.outcome == HttpResult::Outcome::ConnectionFailed)
        answer(Outcome::ConnectionFailed);
    else if (result.outcome == HttpResult::Outcome::TooLarge)
        answer(Outcome::TooLarge);
    else if (result.outcome == HttpResult::Outcome::Completed && status == 200)
        answer(Outcome::Body, result.body);
    else if (result.outcome == HttpResult::Outcome::Completed && status == 503)
        answer(Outcome::NotYet);
    else
        answer(Outcome::Other);
}

void PieceFetch::answer(Outcome outcome, QByteArray body) {
    if (!m_done)
        return;
    Done done = std::move(m_done);
    // A moved-from std::function has an unspecified state; only the explicit null makes a repeated
    // answer() return early, even one made from inside the callback.
    m_done = nullptr;
    m_deadline->stop();
    deleteLater();
    done(Answer{outcome, std::move(body), TimeSource::instance().elapsedMs() - m_startMs});
}
