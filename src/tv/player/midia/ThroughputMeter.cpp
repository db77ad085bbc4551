/*
 * Gathers bytes and busy time from the download reports and, when a large enough body ends, turns
 * them into one speed sample for both averages. All times passed in must come from the same clock.
 */
#include "tv/player/midia/ThroughputMeter.h"

#include <cmath>

void ThroughputMeter::Average::add(double weightS, double value) {
    const double alpha = std::pow(0.5, weightS / m_halfLifeS);
    m_estimate = value * (1 - alpha) + alpha * m_estimate;
    m_totalWeightS += weightS;
}

double ThroughputMeter::Average::value() const {
    // The estimate starts at 0 and this undoes that pull: one 2 s sample of 800 in the fast
    // average leaves 400, and 400 / 0.5 gives 800 again.
    const double zeroFactor = 1 - std::pow(0.5, m_totalWeightS / m_halfLifeS);
    return zeroFactor > 0 ? m_estimate / zeroFactor : 0;
}

void ThroughputMeter::transferStarted(qint64 nowMs) {
    // Time is settled before the count changes, so that an idle stretch is not counted as busy.
    accountBusyTime(nowMs);
    ++m_transfers;
}

void ThroughputMeter::bytesArrived(qint64 bytes) {
    if (bytes > 0)
        m_pendingBytes += bytes;
}

void ThroughputMeter::transferEnded(qint64 nowMs, qint64 bodyBytes) {
    if (m_transfers == 0)
        return;
    accountBusyTime(nowMs);
    --m_transfers;
    if (bodyBytes >= MIN_SAMPLE_BYTES)
        takeSample();
}

double ThroughputMeter::kbps() const {
    return hasEstimate() ? qMin(m_fast.value(), m_slow.value()) : 0;
}

void ThroughputMeter::accountBusyTime(qint64 nowMs) {
    // Downloads from 0 to 100 ms and from 50 to 150 ms add 150 ms together, not 200.
    if (m_transfers > 0)
        m_pendingMs += qMax<qint64>(0, nowMs - m_busySinceMs);
    m_busySinceMs = nowMs;
}

void ThroughputMeter::takeSample() {
    // Busy time without bytes stays pending and weighs on the next sample.
    if (m_pendingBytes <= 0)
        return;
    // A body that arrived within the same millisecond still took some time.
    const double seconds = double(qMax<qint64>(1, m_pendingMs)) / 1000.0;
    const double kbps = double(m_pendingBytes) * 8.0 / 1000.0 / seconds;
    m_fast.add(seconds, kbps);
    m_slow.add(seconds, kbps);
    ++m_samples;
    m_pendingBytes = 0;
    m_pendingMs = 0;
}
