#pragma once

#include <QString>

// The two ways the media descriptor reads its numbers. Attributes of the medium and of a stream take
// their leading digits (as a lenient integer parse does); the entries of the piece list, the keys and
// the server codes must be wholly numeric and are truncated, anything else reading as 0.
class DescriptorNumber {
public:
    // Leading blanks, an optional sign and the digits after them; none at all reads as nothing.
    static bool leadingDigits(const QString& text, qint64* value);
    // leadingDigits, or 0; kept within 32 bits as the descriptor's integer fields are.
    static int leadingInteger(const QString& text);
    // leadingDigits as a real, or not-a-number.
    static double leadingReal(const QString& text);
    // The whole text as a number, truncated; 0 when absent, not wholly numeric or out of range.
    static qint64 wholeInteger(const QString& text);
};
