#pragma once

#include <QDateTime>
#include <QString>

// Text, number and date helpers for Portuguese-language data: day-first dates, "," as the decimal
// separator.
class DataUtil {
public:
    static inline const QString ALNUM =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    static inline const QString DEFAULT_DATE_FORMAT = QStringLiteral("DD/MM/YYYY JJ:NN:SS");

    // Fills text to length with fill (on the left or the right); with cut, drops the characters on the
    // side opposite the fills so the result is exactly length long.
    static QString fixChars(const QString& text, int length, bool fillLeft = false,
                            const QString& fill = QStringLiteral(" "), bool cut = true);
    static QString repeatStr(int count, const QString& text);
    // The characters of text that occur in allowed, in order.
    static QString unformatText(const QString& text, const QString& allowed = ALNUM);
    // Reads a number written with "." for thousands and "," for decimals; defaultValue when none.
    static double str2Num(const QString& text, double defaultValue = 0);
    static bool isNumberOnly(const QString& text);
    // Whether text names a file code: digits only, above 0.
    static bool isCod(const QString& text);
    static double fixInterval(double value, double lower, double upper);
    // Reads a day-first date and time in local time; a null text, or one that does not read as a
    // date, gives defaultValue.
    static QDateTime str2Date(const QString& text, const QDateTime& defaultValue = QDateTime());
    // Writes date by format (DD MM YYYY JJ NN SS); "" for an invalid date.
    static QString formatDate(const QDateTime& date, const QString& format = DEFAULT_DATE_FORMAT);
};
