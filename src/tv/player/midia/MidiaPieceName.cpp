/*
 * Writes a piece's numbers in base 36, joins them in a fixed order and has the text scrambled
 * under a key computed from the same numbers. The MP4 and FLV models differ in their fields and in
 * the parity of the last one. Nothing is stored, so equal inputs give equal names.
 */
#include "tv/player/midia/MidiaPieceName.h"

#include "BuildConfig.h"
#include "tv/player/canal/PieceNameCipher.h"

static_assert(BuildConfig::vodPieceMod > 0 && BuildConfig::vodPieceMod <= PieceNameCipher::groupModulus,
              "the on-demand key must fit two base-36 digits");

namespace {
// A number's digits made odd (MP4 start) or even (FLV piece) in length by one "0" in front.
QString withParity(qint64 value, int wantedParity) {
    // For example 36 is "10" in base 36: the FLV model keeps it, the MP4 model makes it "010".
    // After fields of 6 and 5 digits an odd start makes an even total, as an even piece number
    // does after 6.
    const QString digits = PieceNameCipher::base36(value);
    return digits.size() % 2 == wantedParity ? digits : QStringLiteral("0") + digits;
}
} // namespace

int MidiaPieceName::keyMp4(qint64 fileNumber, qint64 start, qint64 size) {
    const qint64 m = BuildConfig::vodPieceMod;
    // The sum of the terms can pass m again, hence the outer modulo: with m = 1000, terms 900, 800
    // and 700 give 2400 and the key 400.
    return int((PieceNameCipher::termModulo(fileNumber, 1, m) +
                PieceNameCipher::termModulo(start, BuildConfig::vodPieceMul1, m) +
                PieceNameCipher::termModulo(size, BuildConfig::vodPieceMul2, m)) %
               m);
}

int MidiaPieceName::keyFlv(qint64 fileNumber, qint64 piece) {
    const qint64 m = BuildConfig::vodPieceMod;
    return int((PieceNameCipher::termModulo(fileNumber, 1, m) +
                PieceNameCipher::termModulo(piece, BuildConfig::vodPieceMul1, m)) %
               m);
}

QString MidiaPieceName::cryptRequestMp4(qint64 fileNumber, qint64 start, qint64 size) {
    if (fileNumber < 0 || start < 0 || size < 0)
        return {};
    const QString plain = PieceNameCipher::pad(PieceNameCipher::base36(fileNumber), fileNumberWidth, false) +
                          PieceNameCipher::pad(PieceNameCipher::base36(size), sizeWidth, false) +
                          withParity(start, 1);
    return PieceNameCipher::scramble(plain, keyMp4(fileNumber, start, size));
}

QString MidiaPieceName::cryptRequestFlv(qint64 fileNumber, qint64 piece) {
    if (fileNumber < 0 || piece < 0)
        return {};
    const QString plain = PieceNameCipher::pad(PieceNameCipher::base36(fileNumber), fileNumberWidth, false) +
                          withParity(piece, 0);
    return PieceNameCipher::scramble(plain, keyFlv(fileNumber, piece));
}
