#include "tv/player/midia/AutoFormatRule.h"

void AutoFormatRule::setBitrates(const QList<int>& bitrates) {
    m_bitrates = bitrates;
    m_upSinceMs = -1;
}

int AutoFormatRule::startIndex() const {
    int lowest = -1;
    for (int i = 0; i < m_bitrates.size(); ++i)
        if (lowest < 0 || bitrate(i) < bitrate(lowest))
            lowest = i;
    return lowest;
}

int AutoFormatRule::fittingIndex(double estimateKbps) const {
    int best = -1;
    for (int i = 0; i < m_bitrates.size(); ++i)
        if (bitrate(i) * HEADROOM <= estimateKbps && (best < 0 || bitrate(i) > bitrate(best)))
            best = i;
    return best >= 0 ? best : startIndex();
}

int AutoFormatRule::nextLower(int current) const {
    int best = -1;
    for (int i = 0; i < m_bitrates.size(); ++i)
        if (bitrate(i) < bitrate(current) && (best < 0 || bitrate(i) > bitrate(best)))
            best = i;
    return best;
}

int AutoFormatRule::decide(int current, const Situation& situation) {
    if (current < 0 || current >= m_bitrates.size() || situation.seeking || !situation.hasEstimate) {
        m_upSinceMs = -1;
        return -1;
    }
    const bool bufferLow = bufferFellLow(situation);
    const int fitting = fittingIndex(situation.estimateKbps);
    const bool wantsDown = situation.estimateKbps < bitrate(current) || bufferLow;
    // The hold of a higher target counts through the gap after a switch, so that a link that is
    // plainly fast is taken as soon as the gap allows.
    bool upHeld = false;
    if (wantsDown)
        m_upSinceMs = -1;
    else
        upHeld = holdsUp(current, fitting, situation);
    if (situation.nowMs - m_lastSwitchMs < MIN_SWITCH_GAP_MS)
        return -1;
    if (wantsDown) {
        const int down = bitrate(fitting) < bitrate(current) ? fitting : nextLower(current);
        if (down >= 0) {
            m_leftBitrate = bitrate(current);
            m_leftAtMs = situation.nowMs;
        }
        return down;
    }
    return upHeld ? m_upTarget : -1;
}

bool AutoFormatRule::bufferFellLow(const Situation& situation) {
    const double lowMark = situation.minBufferTime + situation.pieceSeconds;
    if (situation.bufferSeconds >= lowMark)
        m_bufferFilled = true;
    return m_bufferFilled && situation.bufferSeconds < lowMark;
}

bool AutoFormatRule::holdsUp(int current, int fitting, const Situation& situation) {
    // The player tops the buffer up to medBufferTime a piece at a time, so a buffer kept full sits
    // between one piece under it and the mark.
    const bool bufferFull = situation.bufferSeconds + situation.pieceSeconds >= situation.medBufferTime;
    if (bitrate(fitting) <= bitrate(current) || !bufferFull) {
        m_upSinceMs = -1;
        return false;
    }
    if (m_upSinceMs < 0 || bitrate(fitting) < bitrate(m_upTarget)) {
        // The hold is of the lowest target seen since it began: what the link kept up all along.
        if (m_upSinceMs < 0)
            m_upSinceMs = situation.nowMs;
        m_upTarget = fitting;
    }
    const bool recentlyLeft = m_leftBitrate > 0 && bitrate(m_upTarget) >= m_leftBitrate &&
                              situation.nowMs - m_leftAtMs < RECENT_DOWN_MS;
    return situation.nowMs - m_upSinceMs >= (recentlyLeft ? RETURN_HOLD_MS : UP_HOLD_MS);
}

void AutoFormatRule::switched(qint64 nowMs) {
    m_lastSwitchMs = nowMs;
    sought();
}

void AutoFormatRule::sought() {
    m_upSinceMs = -1;
    m_bufferFilled = false;
}
