#pragma once

#include "platform/time/TimeSource.h"

#include <QList>
#include <QPointer>

class ManualTimer;

// A clock that moves only when a test advances it. Due timers and deferred calls fire in the order of
// their due times (then of their scheduling), each at its own time, so timing rules can be tested in
// fake milliseconds.
class ManualTimeSource : public TimeSource {
public:
    explicit ManualTimeSource(qint64 wallClockStartMs = 1700000000000);
    ~ManualTimeSource() override;

    qint64 elapsedMs() const override { return m_now; }
    qint64 wallClockMs() const override { return m_wallStart + m_now; }
    Timer* createTimer(QObject* parent) override;
    void callLater(QObject* context, qint64 delayMs, std::function<void()> fn) override;

    // Moves the clock forward by ms, firing everything that falls due on the way.
    void advance(qint64 ms);
    // Fires what is due now (delay 0) without moving the clock.
    void advance() { advance(0); }

    // Used by ManualTimer.
    void schedule(ManualTimer* timer, qint64 dueMs);
    void unschedule(ManualTimer* timer);

private:
    struct Entry {
        qint64 due;
        quint64 order;
        QPointer<ManualTimer> timer;                // a timer entry, or
        QPointer<QObject> context;                  // a deferred call with its context
        bool hasContext = false;
        std::function<void()> call;
    };
    bool takeNextDue(qint64 limit, Entry& out);

    qint64 m_now = 0;
    qint64 m_wallStart;
    quint64 m_order = 0;
    QList<Entry> m_entries;
};
