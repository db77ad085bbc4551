/*
 * Keeps timers and deferred calls in one unsorted list and runs them only from advance(), which
 * picks the earliest due entry each time and sets the clock to its due time before firing it.
 */
#include "platform/time/ManualTimeSource.h"

#include "platform/time/ManualTimer.h"

ManualTimeSource::ManualTimeSource(qint64 wallClockStartMs) : m_wallStart(wallClockStartMs) {}

ManualTimeSource::~ManualTimeSource() {
    // Uninstalls itself, so that instance() does not return a destroyed source.
    if (&TimeSource::instance() == this)
        TimeSource::setInstance(nullptr);
}

Timer* ManualTimeSource::createTimer(QObject* parent) { return new ManualTimer(this, parent); }

void ManualTimeSource::callLater(QObject* context, qint64 delayMs, std::function<void()> fn) {
    Entry e{m_now + qMax<qint64>(0, delayMs), m_order++, nullptr, context, context != nullptr, std::move(fn)};
    m_entries.append(std::move(e));
}

void ManualTimeSource::schedule(ManualTimer* timer, qint64 dueMs) {
    m_entries.append(Entry{dueMs, m_order++, timer, nullptr, false, {}});
}

void ManualTimeSource::unschedule(ManualTimer* timer) {
    m_entries.removeIf([timer](const Entry& e) { return e.timer == timer; });
}

bool ManualTimeSource::takeNextDue(qint64 limit, Entry& out) {
    int best = -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.due > limit)
            continue;
        if (best < 0 || e.due < m_entries[best].due ||
            (e.due == m_entries[best].due && e.order < m_entries[best].order))
            best = i;
    }
    if (best < 0)
        return false;
    out = m_entries.takeAt(best);
    return true;
}

void ManualTimeSource::advance(qint64 ms) {
    const qint64 target = m_now + qMax<qint64>(0, ms);
    Entry e;
    // Each entry leaves the list before it runs, so callbacks may schedule more, and what falls
    // due by target still runs in this call. A repeating 40 ms timer started at 0 fires at 40 and
    // 80 under advance(100) and stays queued for 120.
    while (takeNextDue(target, e)) {
        m_now = qMax(m_now, e.due);
        if (e.call) {
            // A null pointer alone could also mean that no context was given.
            if (!e.hasContext || e.context)
                e.call();
        } else if (e.timer) {
            e.timer->fire();
        }
    }
    m_now = target;
}
