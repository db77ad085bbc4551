/*
 * Elapsed time counts from construction, wall time is read from the system at each call, and
 * timers run on the event loop.
 */
#pragma once

#include "platform/time/TimeSource.h"

#include <QElapsedTimer>

// TimeSource on QElapsedTimer and QTimer.
class RealTimeSource : public TimeSource {
public:
    RealTimeSource();
    qint64 elapsedMs() const override;
    qint64 wallClockMs() const override;
    Timer* createTimer(QObject* parent) override;
    void callLater(QObject* context, qint64 delayMs, std::function<void()> fn) override;

private:
    QElapsedTimer m_clock;
};
