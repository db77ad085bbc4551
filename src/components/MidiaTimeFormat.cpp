#include "components/MidiaTimeFormat.h"

#include "framework/util/DataUtil.h"

#include <cmath>

namespace {
QString twoDigits(qint64 value) {
    return DataUtil::fixChars(QString::number(value), 2, true, QStringLiteral("0"));
}
} // namespace

QString MidiaTimeFormat::hs_time_format(double seconds) {
    // Beyond this a double no longer fits the whole seconds; nothing plays that long.
    constexpr double kLongest = 1e15;
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::min(seconds, kLongest)) : 0;
    const qint64 hours = whole / 3600;
    const QString minutesSeconds = twoDigits(whole / 60 % 60) + QLatin1Char(':') + twoDigits(whole % 60);
    return hours > 0 ? twoDigits(hours) + QLatin1Char(':') + minutesSeconds : minutesSeconds;
}
