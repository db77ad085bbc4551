/*
 * Turns colour text into a QColor or a plain number through one shared number reader, so decimal
 * and "0x" forms mean the same to both, while "#" forms work only in parse.
 */
#include "views/ColorText.h"

#include <QRegularExpression>

namespace {
// Keeps the low 32 bits; digits too long for a 64-bit integer make the conversion fail, so the
// text counts as no number.
bool readNumber(const QString& text, int& value) {
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^0[xX][0-9a-fA-F]+$"));
    bool ok = false;
    if (decimal.match(text).hasMatch())
        value = int(text.toLongLong(&ok) & 0xffffffff);
    else if (hex.match(text).hasMatch())
        value = int(text.mid(2).toLongLong(&ok, 16) & 0xffffffff);
    return ok;
}
} // namespace

QColor ColorText::parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    int number = 0;
    // Bits above the low 24 are dropped and the colour is opaque: "0x80ff0000" and "16711680" both
    // give plain red.
    if (readNumber(trimmed, number))
        return QColor::fromRgb(QRgb(number & 0xffffff));
    static const QRegularExpression hash(QStringLiteral("^#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"));
    if (hash.match(trimmed).hasMatch())
        return QColor::fromString(trimmed);
    return {};
}

int ColorText::toNumber(const QString& text) {
    int number = 0;
    return readNumber(text.trimmed(), number) ? (number & 0xffffff) : 0;
}
