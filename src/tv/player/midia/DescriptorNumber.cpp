/*
 * Parses numbers out of descriptor text in two ways: a lenient scan that stops at the first
 * character that is not a digit, and a strict conversion that rejects the whole text if part of it
 * is not numeric.
 */
#include "tv/player/midia/DescriptorNumber.h"

#include <algorithm>
#include <cmath>
#include <limits>

bool DescriptorNumber::leadingDigits(const QString& text, qint64* value) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    const qsizetype first = i;
    qint64 magnitude = 0;
    // Below this limit one more digit still fits in 64 bits, so neither the multiplication nor the
    // later negation can overflow.
    constexpr qint64 limit = std::numeric_limits<qint64>::max() / 10 - 1;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        if (magnitude < limit) // longer numbers saturate; they mean nothing to a player anyway
            magnitude = magnitude * 10 + (text[i].unicode() - '0');
    // A lone sign or blank text ends here, with *value left untouched.
    if (i == first)
        return false;
    *value = negative ? -magnitude : magnitude;
    return true;
}

int DescriptorNumber::leadingInteger(const QString& text) {
    qint64 value = 0;
    if (!leadingDigits(text, &value))
        return 0;
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double DescriptorNumber::leadingReal(const QString& text) {
    // A fraction is dropped, so "90.5" gives 90.
    qint64 value = 0;
    return leadingDigits(text, &value) ? double(value) : std::numeric_limits<double>::quiet_NaN();
}

qint64 DescriptorNumber::wholeInteger(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    // Accepts fractions and exponents: "12.9" gives 12, "1e3" gives 1000, "12abc" gives 0.
    const double number = trimmed.toDouble(&ok);
    // Beyond 2^53 a double no longer holds every integer: such offsets are not real ones.
    if (!ok || !std::isfinite(number) || std::fabs(number) > 9007199254740992.0)
        return 0;
    return qint64(std::trunc(number));
}
