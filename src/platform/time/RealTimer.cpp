/*
 * Passes the timeouts of a wrapped QTimer on.
 */
#include "platform/time/RealTimer.h"

RealTimer::RealTimer(QObject* parent) : Timer(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The QTimer learns the flag only in start(), so a later setSingleShot() takes effect
        // here.
        if (m_singleShot)
            m_timer.stop();
        emit timeout();
    });
}

void RealTimer::start(qint64 intervalMs) {
    m_interval = intervalMs;
    m_timer.setSingleShot(m_singleShot);
    m_timer.start(static_cast<int>(qBound<qint64>(0, intervalMs, qint64(INT_MAX))));
}

void RealTimer::stop() { m_timer.stop(); }

bool RealTimer::isActive() const { return m_timer.isActive(); }
