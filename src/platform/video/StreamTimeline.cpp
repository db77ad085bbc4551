#include "platform/video/StreamTimeline.h"

void StreamTimeline::reset() {
    m_clock.stop();
    m_clock.setPosition(0);
    m_start = -1;
    m_end = -1;
    m_unplayed.clear();
}

void StreamTimeline::noteSample(qint64 dts, qint64 pts, qsizetype bytes) {
    if (!hasMedia()) {
        m_start = dts;
        m_end = dts;
        m_clock.setPosition(dts);
    }
    m_end = qMax(m_end, qMax(dts, pts));
    m_unplayed.push_back(Sample{dts, bytes});
}

qint64 StreamTimeline::playhead() const {
    const qint64 position = m_clock.position();
    return hasMedia() ? qMin(position, m_end) : position;
}

void StreamTimeline::stopAtPlayhead() {
    const qint64 at = playhead();
    m_clock.stop();
    m_clock.setPosition(at);
}

void StreamTimeline::dropAhead() {
    stopAtPlayhead();
    if (hasMedia())
        m_end = playhead();
    m_unplayed.clear();
}

void StreamTimeline::jumpTo(qint64 mediaMs) {
    m_clock.setPosition(mediaMs);
    while (!m_unplayed.empty() && m_unplayed.front().dts < mediaMs)
        m_unplayed.pop_front();
}

qint64 StreamTimeline::takePlayedBytes() {
    const qint64 at = playhead();
    qint64 bytes = 0;
    while (!m_unplayed.empty() && m_unplayed.front().dts <= at) {
        bytes += m_unplayed.front().bytes;
        m_unplayed.pop_front();
    }
    return bytes;
}
