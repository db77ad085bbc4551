/*
 * Turns the lateness of a repeating timer into a running maximum, with the clock started before
 * the timer.
 */
#include "LoopWatch.h"

LoopWatch::LoopWatch(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LoopWatch::turn);
    m_clock.start();
    m_timer.start(PERIOD_MS);
}

void LoopWatch::turn() {
    const qint64 now = m_clock.elapsed();
    // A turn 180 ms after the last counts as 130 held.
    m_longestHeldMs = qMax(m_longestHeldMs, now - m_lastTurnMs - PERIOD_MS);
    m_lastTurnMs = now;
}
