/*
 * Converts between text and numbers or dates. Parsing is lenient: numbers are read from the
 * leading part of the text, dates from digit groups split by whatever else stands between them,
 * and input that does not read gives the caller's default instead of an error. str2Date takes a
 * missing month or year from RemoteDate's current date, so its result can depend on the server
 * offset stored there; the other functions depend on their arguments and, in formatDate, the local
 * time zone.
 */
#include "framework/util/DataUtil.h"

#include "framework/util/RemoteDate.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>
#include <limits>
#include <optional>

QString DataUtil::repeatStr(int count, const QString& text) { return count <= 0 ? QString() : text.repeated(count); }

// Pads first, then cuts on the side away from the padding: "7" to length 3 with left fill "0"
// gives "007", while "1234" gives "234". A fill of several characters is repeated once per missing
// character, so only the cut brings it back to length.
QString DataUtil::fixChars(const QString& text, int length, bool fillLeft, const QString& fill, bool cut) {
    const int fills = qMax(0, int(length - text.size()));
    // A negative length must become 0, because left() and right() return the whole text for a
    // negative count.
    const int wanted = qMax(0, length);
    if (fillLeft) {
        const QString result = repeatStr(fills, fill) + text;
        return cut ? result.right(wanted) : result;
    }
    const QString result = text + repeatStr(fills, fill);
    return cut ? result.left(wanted) : result;
}

QString DataUtil::unformatText(const QString& text, const QString& allowed) {
    QString out;
    for (const QChar ch : text)
        if (allowed.contains(ch))
            out.append(ch);
    return out;
}

namespace {
// The longest leading decimal number of text (sign, digits, one point, exponent), or none.
std::optional<double> leadingNumber(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    // Accepts ASCII digits only; QChar::isDigit would also let through digits of other scripts.
    auto isDigit = [&](int at) { return at < n && text[at] >= QLatin1Char('0') && text[at] <= QLatin1Char('9'); };
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    // A lone sign or point is not a number.
    if (digits == 0)
        return std::nullopt;
    int end = i;
    // The exponent counts only when a digit follows it, so "12e" and "12e+" read as 12 and "12e3"
    // as 12000.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            end = j;
        }
    }
    bool ok = false;
    const double value = text.left(end).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Fifteen decimal digits always fit in a long long, so the length limit rules out overflow in the
// conversion.
std::optional<long long> readPart(const QString& part) {
    if (part.isEmpty() || part.size() > 15)
        return std::nullopt;
    bool ok = false;
    const long long value = part.toLongLong(&ok, 10);
    return ok ? std::optional<long long>(value) : std::nullopt;
}
} // namespace

// Turns "1.234,56" into "1234.56" before reading it. Text after the number is ignored, so "12,5
// kg" gives 12.5.
double DataUtil::str2Num(const QString& text, double defaultValue) {
    QString s = text.trimmed();
    const int point = int(s.indexOf(QLatin1Char('.')));
    if (point >= 0)
        s.remove(point, 1);
    const int comma = int(s.indexOf(QLatin1Char(',')));
    if (comma >= 0)
        s[comma] = QLatin1Char('.');
    return leadingNumber(s).value_or(defaultValue);
}

// Empty text passes, as no character fails the test; callers that need a digit must check for it,
// as isCod does by requiring a value above 0.
bool DataUtil::isNumberOnly(const QString& text) {
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}

bool DataUtil::isCod(const QString& text) { return isNumberOnly(text) && str2Num(text, 0) > 0; }

// NaN is returned unchanged. If the bounds are crossed, lower wins because it is applied last.
double DataUtil::fixInterval(double value, double lower, double upper) {
    if (std::isnan(value))
        return value;
    return std::max(lower, std::min(upper, value));
}

QDateTime DataUtil::str2Date(const QString& text, const QDateTime& defaultValue) {
    if (text.isNull())
        return defaultValue;
    const QString trimmed = text.trimmed();
    // Today in server time supplies the defaults, so "15" means the 15th of the current month.
    const QDate today = RemoteDate::getDate().toLocalTime().date();
    // day, month, year, hour, minute, second, millisecond
    long long field[7] = {0, today.month(), today.year(), 0, 0, 0, 0};

    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
    const QStringList parts = trimmed.split(nonDigits);
    // field holds seven values; more parts would write past its end.
    if (parts.size() > 7)
        return defaultValue;
    const QString& only = parts.first();
    // A single run of 8, 6 or 4 digits is packed as DDMMYYYY, DDMMYY or DDMM: "150324" gives 15, 3
    // and 24.
    if (parts.size() == 1 && (only.size() == 8 || only.size() == 6 || only.size() == 4)) {
        field[0] = only.mid(0, 2).toLongLong();
        field[1] = only.mid(2, 2).toLongLong();
        if (only.size() == 8)
            field[2] = only.mid(4, 4).toLongLong();
        else if (only.size() == 6)
            field[2] = only.mid(4, 2).toLongLong();
    } else {
        for (int i = 0; i < parts.size(); ++i) {
            const auto value = readPart(parts[i]);
            if (!value)
                return defaultValue; // an empty or oversized part is not a number
            field[i] = *value;
        }
    }
    long long& day = field[0];
    long long& month = field[1];
    long long& year = field[2];
    // "2024-03-15" arrives as day 2024 and year 15, and the swap puts them right. It must precede
    // the century rule, which would turn 15 into 2015.
    if (day > 1000 && year <= 31)
        std::swap(day, year); // year-first text
    // Two-digit years pivot at 50: 49 becomes 2049 and 50 becomes 1950.
    if (year < 50)
        year += 2000;
    if (year < 100)
        year += 1900;
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1500 || year > 2999)
        return defaultValue;

    // Fields past their range carry over, as in 31/04 -> 1 May, or hour 25 -> next day 01:00.
    const long long timeMs = ((field[3] * 60 + field[4]) * 60 + field[5]) * 1000 + field[6];
    const long long dayMs = 24LL * 3600 * 1000;
    // Counting from the first of the month keeps the QDate valid for day 31 in a short month. Hour
    // 25 is 90,000,000 ms: one whole day is added here and the remaining 3,600,000 ms become
    // 01:00.
    const QDate date = QDate(int(year), int(month), 1).addDays(day - 1 + timeMs / dayMs);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(timeMs % dayMs));
    const QDateTime result(date, time, Qt::LocalTime);
    return result.isValid() ? result : defaultValue;
}

QString DataUtil::formatDate(const QDateTime& date, const QString& format) {
    if (!date.isValid())
        return QString();
    const QDateTime local = date.toLocalTime();
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    QString out;
    // Scans left to right, replacing codes and copying other characters as they are. MM is the
    // month and NN the minute.
    for (int i = 0; i < format.size();) {
        const QString rest = format.mid(i);
        if (rest.startsWith(QLatin1String("YYYY"))) {
            out += QString::number(local.date().year()).rightJustified(4, QLatin1Char('0'));
            i += 4;
            continue;
        }
        const QString pair = rest.left(2);
        if (pair == QLatin1String("DD"))
            out += two(local.date().day());
        else if (pair == QLatin1String("MM"))
            out += two(local.date().month());
        else if (pair == QLatin1String("JJ"))
            out += two(local.time().hour());
        else if (pair == QLatin1String("NN"))
            out += two(local.time().minute());
        else if (pair == QLatin1String("SS"))
            out += two(local.time().second());
        else {
            out += format[i];
            ++i;
            continue;
        }
        i += 2;
    }
    return out;
}
