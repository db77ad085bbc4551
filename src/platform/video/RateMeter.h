#pragma once

#include <QtGlobal>
#include <deque>

// Amounts counted over the last second of the monotonic clock: frames presented, bytes played.
class RateMeter {
public:
    void add(qint64 atMs, qint64 amount);
    // The amounts of the second before nowMs.
    double perSecond(qint64 nowMs) const;
    void clear() { m_events.clear(); }

private:
    static constexpr qint64 kWindowMs = 1000;
    struct Event {
        qint64 atMs;
        qint64 amount;
    };
    std::deque<Event> m_events;
};
