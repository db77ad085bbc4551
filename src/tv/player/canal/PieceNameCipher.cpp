/*
 * Converts between numbers and base-36 text, and shifts text by a key in pairs of digits.
 * scramble() and unscramble() are inverses for lower-case digits of even length; an odd last digit
 * comes back as a pair with a leading zero. The key travels as the last pair, so unscramble()
 * reads it first.
 */
#include "tv/player/canal/PieceNameCipher.h"

#include "framework/util/DataUtil.h"

#include <limits>

namespace {
int digitValue(QChar ch) {
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
        return ch.unicode() - '0';
    if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
        return ch.unicode() - 'a' + 10;
    return -1;
}
} // namespace

QString PieceNameCipher::base36(qint64 value) {
    // The cast to unsigned would turn a negative value into a huge one, so callers must rule that
    // out.
    return QString::number(qulonglong(value), 36);
}

std::optional<qint64> PieceNameCipher::readBase36(QStringView digits) {
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar ch : digits) {
        const int digit = digitValue(ch);
        // Tested before multiplying, because signed overflow is undefined: value * 36 + digit fits
        // exactly when value is within this quotient.
        if (digit < 0 || value > (std::numeric_limits<qint64>::max() - digit) / 36)
            return std::nullopt;
        value = value * 36 + digit;
    }
    return value;
}

QString PieceNameCipher::pad(const QString& digits, int width, bool cut) {
    return DataUtil::fixChars(digits, width, true, QStringLiteral("0"), cut);
}

QString PieceNameCipher::scramble(const QString& plain, int key) {
    QString out;
    out.reserve(plain.size() + plain.size() % 2 + 2);
    for (qsizetype at = 0; at < plain.size(); at += 2) {
        const qint64 group = readBase36(QStringView(plain).mid(at, 2)).value_or(0);
        // The modulo wraps the pair so that it still fits two digits: "zz" is 1295, and with key 2
        // it becomes 1297 % 1296 = 1, written "01".
        out += pad(base36((group + key) % groupModulus), 2, false);
    }
    return out + pad(base36(key), 2, false);
}

std::optional<PieceNameCipher::Unscrambled> PieceNameCipher::unscramble(QStringView scrambled) {
    if (scrambled.size() < 2 || scrambled.size() % 2 != 0)
        return std::nullopt;
    const auto key = readBase36(scrambled.right(2));
    if (!key)
        return std::nullopt;
    Unscrambled result;
    result.key = int(*key);
    // The bound leaves out the last pair, the key; a text of the key alone gives an empty plain.
    for (qsizetype at = 0; at + 2 < scrambled.size(); at += 2) {
        const auto group = readBase36(scrambled.mid(at, 2));
        if (!group)
            return std::nullopt;
        // Adding the modulus keeps the difference from going negative: "01" with key 2 gives 1 - 2
        // + 1296 = 1295, which is "zz" again.
        result.plain += pad(base36((*group - result.key + groupModulus) % groupModulus), 2, false);
    }
    return result;
}
