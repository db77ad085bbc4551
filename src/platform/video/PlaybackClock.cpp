/*
 * Derives the playhead from a pair of anchors, a media time and the clock reading it belongs to,
 * so no periodic tick is needed.
 */
#include "platform/video/PlaybackClock.h"

#include "platform/time/TimeSource.h"

qint64 PlaybackClock::now() {
    return TimeSource::instance().elapsedMs();
}

qint64 PlaybackClock::position() const {
    return m_running ? m_anchorMedia + (now() - m_anchorClock) : m_anchorMedia;
}

void PlaybackClock::setPosition(qint64 mediaMs) {
    m_anchorMedia = mediaMs;
    m_anchorClock = now();
}

void PlaybackClock::start() {
    if (m_running)
        return;
    // A fresh clock anchor keeps the stopped time out of the position.
    m_anchorClock = now();
    m_running = true;
}

void PlaybackClock::stop() {
    if (!m_running)
        return;
    m_anchorMedia = position();
    m_running = false;
}

void PlaybackClock::follow(qint64 mediaMs) {
    if (!m_running)
        return;
    const qint64 error = mediaMs - position();
    // An error of 200 ms jumps; one of 40 ms moves the anchor by 10.
    if (qAbs(error) > kResyncMs)
        setPosition(mediaMs);
    else if (qAbs(error) > kMaxDriftMs)
        // Eased in over a few ticks, so that pictures keep an even pace.
        m_anchorMedia += error / 4;
}
