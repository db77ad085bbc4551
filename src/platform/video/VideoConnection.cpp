/*
 * Keeps the connection's state: opening completes on a later event loop turn, closing takes effect
 * at once.
 */
#include "platform/video/VideoConnection.h"

#include "platform/time/TimeSource.h"

VideoConnection::VideoConnection(QObject* parent) : QObject(parent) {}

void VideoConnection::connect() {
    if (m_state != State::Closed)
        return;
    m_state = State::Connecting;
    // A close before the deferred turn changes this number, so an older callback cannot complete a
    // newer attempt.
    const quint64 attempt = ++m_attempt;
    TimeSource::instance().callLater(this, 0, [this, attempt] {
        if (attempt != m_attempt || m_state != State::Connecting)
            return;
        m_state = State::Connected;
        emit connected();
    });
}

void VideoConnection::close() {
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    ++m_attempt;
    emit closed();
}
