#include "platform/time/ManualTimer.h"

#include "platform/time/ManualTimeSource.h"

ManualTimer::ManualTimer(ManualTimeSource* source, QObject* parent) : Timer(parent), m_source(source) {}

ManualTimer::~ManualTimer() { stop(); }

void ManualTimer::start(qint64 intervalMs) {
    m_interval = qMax<qint64>(0, intervalMs);
    m_source->unschedule(this);
    m_active = true;
    m_source->schedule(this, m_source->elapsedMs() + m_interval);
}

void ManualTimer::stop() {
    if (!m_active)
        return;
    m_active = false;
    m_source->unschedule(this);
}

void ManualTimer::fire() {
    if (!m_active)
        return;
    if (m_singleShot)
        m_active = false;
    else
        // A repeating timer of interval 0 would never let the clock move: give it at least 1 ms.
        m_source->schedule(this, m_source->elapsedMs() + qMax<qint64>(1, m_interval));
    emit timeout();
}
