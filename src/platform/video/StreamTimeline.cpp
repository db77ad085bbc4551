/*
 * Tracks which stretch of media has arrived and where the playhead stands in it. noteSample
 * extends the end and queues byte counts and gaps; the playhead then consumes both through
 * takePlayedBytes and passGap.
 */
#include "platform/video/StreamTimeline.h"

void StreamTimeline::reset() {
    m_clock.stop();
    m_clock.setPosition(0);
    m_start = -1;
    m_end = -1;
    m_unplayed.clear();
    m_gaps.clear();
    m_lastDts = -1;
}

void StreamTimeline::noteSample(qint64 dts, qint64 pts, qsizetype bytes) {
    if (!hasMedia()) {
        m_start = dts;
        m_end = dts;
        m_clock.setPosition(dts);
    } else if (m_lastDts >= 0 && dts > m_lastDts + kGapMs && dts > m_end) {
        // Starts at the furthest time seen, since a pts can reach beyond the last dts.
        m_gaps.push_back(Gap{m_end, dts});
    }
    m_lastDts = qMax(m_lastDts, dts);
    m_end = qMax(m_end, qMax(dts, pts));
    m_unplayed.push_back(Sample{dts, bytes});
}

qint64 StreamTimeline::playhead() const {
    const qint64 position = m_clock.position();
    return hasMedia() ? qMin(position, m_end) : position;
}

qint64 StreamTimeline::bufferedMs() const {
    if (!hasMedia())
        return 0;
    const qint64 at = playhead();
    // With the playhead at 1000, the end at 5000 and a gap from 2000 to 4000, 2000 ms are
    // buffered.
    qint64 gaps = 0;
    for (const Gap& gap : m_gaps)
        gaps += gap.to - qMax(gap.from, at);
    return qMax<qint64>(0, m_end - at - gaps);
}

bool StreamTimeline::passGap() {
    if (m_gaps.empty() || m_clock.position() < m_gaps.front().from)
        return false;
    const qint64 to = m_gaps.front().to;
    m_gaps.pop_front();
    // A clock already beyond the gap is not moved back.
    if (m_clock.position() < to)
        m_clock.setPosition(to);
    return true;
}

void StreamTimeline::stopAtPlayhead() {
    // The clock may have run past m_end; this parks it at the capped time.
    const qint64 at = playhead();
    m_clock.stop();
    m_clock.setPosition(at);
}

void StreamTimeline::dropAhead() {
    stopAtPlayhead();
    if (hasMedia())
        m_end = playhead();
    m_unplayed.clear();
    m_gaps.clear();
    // Without a last dts, the next sample cannot open a gap.
    m_lastDts = -1;
}

void StreamTimeline::jumpTo(qint64 mediaMs) {
    m_clock.setPosition(mediaMs);
    while (!m_gaps.empty() && m_gaps.front().from <= mediaMs)
        m_gaps.pop_front();
    // Bytes dropped here are not reported as played.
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
