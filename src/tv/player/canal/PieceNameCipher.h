#pragma once

#include <QString>
#include <optional>

// The scrambling shared by live and on-demand piece names: base-36 digits taken in groups of two,
// each group shifted by a key modulo 36 × 36, the key appended as two digits. The content servers
// undo it with `unscramble`.
class PieceNameCipher {
public:
    // Lower-case base 36 of a non-negative number.
    static QString base36(qint64 value);
    // A text of base-36 digits (0-9, a-z) as a number; none for any other character, for an empty
    // text or for a value that does not fit 63 bits.
    static std::optional<qint64> readBase36(QStringView digits);

    // The groups of two characters of plain (a last single character forms a group of its own), each
    // shifted by key and written as two digits, followed by key as two digits. key is below 1296.
    static QString scramble(const QString& plain, int key);
    // The plain digits and the key of a scrambled text, each group read back as two digits; none
    // when the text has an odd length, is shorter than the key or holds a character that is not a
    // lower-case base-36 digit.
    struct Unscrambled {
        QString plain;
        int key = 0;
    };
    static std::optional<Unscrambled> unscramble(QStringView scrambled);

    // Left-fills with "0" to width; with cut, keeps only the last width digits of a longer text.
    static QString pad(const QString& digits, int width, bool cut);

    // value × multiplier modulo modulus for any non-negative 64-bit value, without overflow: the keys'
    // terms, summed and reduced again, give the exact key.
    static qint64 termModulo(qint64 value, qint64 multiplier, qint64 modulus) {
        return (value % modulus) * (multiplier % modulus) % modulus;
    }

    static constexpr int groupModulus = 36 * 36;
};
