#include "platform/time/RealTimeSource.h"

#include "platform/time/RealTimer.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

RealTimeSource::RealTimeSource() {
    m_clock.start();
}

qint64 RealTimeSource::elapsedMs() const {
    return m_clock.elapsed();
}

qint64 RealTimeSource::wallClockMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

Timer* RealTimeSource::createTimer(QObject* parent) {
    return new RealTimer(parent);
}

void RealTimeSource::callLater(QObject* context, qint64 delayMs, std::function<void()> fn) {
    // Precise, as every timer here: Qt's default for a delay of 2 s or more may fire 5 % early, and the
    // retries and reports that run on it promise a least wait.
    QTimer::singleShot(static_cast<int>(qBound<qint64>(0, delayMs, qint64(INT_MAX))), Qt::PreciseTimer,
                       context, std::move(fn));
}
