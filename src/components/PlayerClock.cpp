/*
 * Derives the time of the picture on screen from the engine's buffer length or playhead, and keeps
 * no state: the caller holds the previous value that the movement test compares.
 */
#include "components/PlayerClock.h"

#include "framework/util/DataUtil.h"

#include <cmath>

std::optional<QDateTime> PlayerClock::clockValue(bool mp4OrOpen,
                                                 std::optional<qint64> lastAddedPieceTimestamp,
                                                 const QDateTime& startTimestamp, double bufferLength,
                                                 double time) {
    // NaN must stop here, since addToSeconds converts the sum to an integer, which is undefined
    // for NaN.
    if (std::isnan(bufferLength) || std::isnan(time))
        return std::nullopt;
    if (mp4OrOpen) {
        if (!lastAddedPieceTimestamp)
            return std::nullopt;
        return addToSeconds(QDateTime::fromMSecsSinceEpoch(*lastAddedPieceTimestamp), -bufferLength);
    }
    if (!startTimestamp.isValid())
        return std::nullopt;
    return addToSeconds(startTimestamp, time);
}

QDateTime PlayerClock::addToSeconds(const QDateTime& date, double seconds) {
    const int own = date.time().second();
    // With second 10 and -2.5 to add, 7.5 truncates to 7, so the date moves back 3 whole seconds;
    // its milliseconds stay.
    const qint64 moved = qint64(std::trunc(own + seconds));
    return date.addSecs(moved - own);
}

QString PlayerClock::lb_tempo(const std::optional<QDateTime>& clock) {
    if (!clock || !clock->isValid())
        return kUnknown;
    return DataUtil::formatDate(clock->toLocalTime(), QStringLiteral("JJ:NN:SS"));
}

bool PlayerClock::pictureMoving(const std::optional<QDateTime>& previous,
                                const std::optional<QDateTime>& clock, double currentFps,
                                double bufferLength) {
    // From an unchanged base the clock moves in whole seconds, so refreshes within one step
    // compare equal and give false.
    return previous && clock && *previous != *clock && currentFps > 0 && bufferLength > 0.1;
}
