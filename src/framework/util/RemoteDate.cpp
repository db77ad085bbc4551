/*
 * Keeps one process-wide offset, set by setDate and added to the monotonic clock by getDate.
 */
#include "framework/util/RemoteDate.h"

#include "platform/time/TimeSource.h"

#include <cmath>
#include <optional>

namespace {
std::optional<double> offsetMs; // server time minus the monotonic clock's reading
}

void RemoteDate::setDate(const QDateTime& date, double toleranceMs) {
    if (!date.isValid())
        return;
    const double candidate = double(date.toMSecsSinceEpoch()) - double(TimeSource::instance().elapsedMs());
    // Differences within the tolerance keep the old offset, so small variations between replies do
    // not make the time jump: at 5000, a 3-second difference is ignored.
    if (!offsetMs || std::abs(candidate - *offsetMs) > toleranceMs)
        offsetMs = candidate;
}

QDateTime RemoteDate::getDate() {
    const TimeSource& time = TimeSource::instance();
    if (!offsetMs)
        return QDateTime::fromMSecsSinceEpoch(time.wallClockMs());
    return QDateTime::fromMSecsSinceEpoch(qint64(double(time.elapsedMs()) + *offsetMs));
}

void RemoteDate::reset() { offsetMs.reset(); }
