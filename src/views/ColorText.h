#pragma once

#include <QColor>
#include <QString>

// Colours as the backend writes them for producers ("#rrggbb", "0xrrggbb", or a decimal number).
class ColorText {
public:
    // The colour, or an invalid QColor for an empty text or one that names no colour (the screen then
    // keeps its plain default).
    static QColor parse(const QString& text);
    // The colour read as a whole number: decimal digits, or hexadecimal digits after "0x"; anything
    // else, "#" forms included, reads as 0.
    static int toNumber(const QString& text);
};
