#pragma once

#include <QtGlobal>
#include <functional>

class QObject;
class Timer;

// The one source of time for all logic: the monotonic clock since start, the wall clock, timers and
// deferred calls. Production code uses the real one; tests install a ManualTimeSource and advance it.
class TimeSource {
public:
    virtual ~TimeSource() = default;

    // Milliseconds since the process started; never goes back.
    virtual qint64 elapsedMs() const = 0;
    // Milliseconds since 1 January 1970, UTC, as the device's clock says.
    virtual qint64 wallClockMs() const = 0;
    // A new stopped timer owned by parent.
    virtual Timer* createTimer(QObject* parent) = 0;
    // Runs fn once, on a later turn (after delayMs). The call is dropped when context is destroyed.
    virtual void callLater(QObject* context, qint64 delayMs, std::function<void()> fn) = 0;

    // The installed source (the real one unless a test installed another).
    static TimeSource& instance();
    // Installs source (not owned); nullptr restores the real one.
    static void setInstance(TimeSource* source);
};
