/*
 * Builds a piece's name from a readable front, the kind digit and the start identifier, and a
 * scrambled rest whose key is computed from the same channel and piece numbers that it hides.
 */
#include "tv/player/canal/LivePieceName.h"

#include "BuildConfig.h"
#include "tv/player/canal/PieceNameCipher.h"

static_assert(BuildConfig::livePieceK > 0 && BuildConfig::livePieceK <= PieceNameCipher::groupModulus,
              "the live key must fit two base-36 digits");

QChar LivePieceName::kindDigit(Kind kind) {
    switch (kind) {
    case Kind::Mp4:
        return QLatin1Char('4');
    case Kind::OpenChannel:
        return QLatin1Char('1');
    case Kind::ClosedChannel:
        break;
    }
    return QLatin1Char('3');
}

int LivePieceName::key(qint64 cdCanal, qint64 piece) {
    const qint64 k = BuildConfig::livePieceK;
    // Each term is below K but their sum may not be, hence the second modulo: with K 1000, terms
    // 900 and 300 give key 200.
    return int((PieceNameCipher::termModulo(cdCanal, 1, k) +
                PieceNameCipher::termModulo(piece, BuildConfig::livePieceM, k)) %
               k);
}

QString LivePieceName::cryptRequest(Kind kind, qint32 randomStartId, qint32 cdCanal, qint32 piece,
                                    qint32 skip) {
    if (randomStartId < 0 || cdCanal < 0 || piece < 0)
        return {};
    // A non-negative qint32 has at most six base-36 digits, so the cut drops nothing here.
    QString plain = PieceNameCipher::pad(PieceNameCipher::base36(cdCanal), fieldWidth, true) +
                    PieceNameCipher::pad(PieceNameCipher::base36(piece), fieldWidth, true);
    if (kind != Kind::Mp4 && skip > 0) {
        const QString digits = PieceNameCipher::base36(skip);
        // A leading zero keeps the value intact when scramble takes pairs: 1296 is "100" and goes
        // in as "0100".
        plain += digits.size() % 2 ? QStringLiteral("0") + digits : digits;
    }
    return kindDigit(kind) + PieceNameCipher::pad(PieceNameCipher::base36(randomStartId), fieldWidth, true) +
           PieceNameCipher::scramble(plain, key(cdCanal, piece));
}
