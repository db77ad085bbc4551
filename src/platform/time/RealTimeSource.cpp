#include "platform/time/RealTimeSource.h"

#include "platform/time/RealTimer.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

RealTimeSource::RealTimeSource() { m_clock.start(); }

qint64 RealTimeSource::elapsedMs() const { return m_clock.elapsed(); }

qint64 RealTimeSource::wallClockMs() const { return QDateTime::currentMSecsSinceEpoch(); }

Timer* RealTimeSource::createTimer(QObject* parent) { return new RealTimer(parent); }

void RealTimeSource::callLater(QObject* context, qint64 delayMs, std::function<void()> fn) {
    QTimer::singleShot(static_cast<int>(qBound<qint64>(0, delayMs, qint64(INT_MAX))), context, std::move(fn));
}
