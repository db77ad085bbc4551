/*
 * Sums timestamped amounts over a sliding window; add prunes from the front, which relies on times
 * arriving in order.
 */
#include "platform/video/RateMeter.h"

void RateMeter::add(qint64 atMs, qint64 amount) {
    m_events.push_back(Event{atMs, amount});
    while (!m_events.empty() && m_events.front().atMs <= atMs - kWindowMs)
        m_events.pop_front();
}

double RateMeter::perSecond(qint64 nowMs) const {
    // Expired events stay queued until the next add.
    qint64 sum = 0;
    for (const Event& event : m_events)
        if (event.atMs > nowMs - kWindowMs && event.atMs <= nowMs)
            sum += event.amount;
    return double(sum) * 1000.0 / kWindowMs;
}
