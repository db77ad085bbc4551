#pragma once

#include <QString>

// The name under which a content server holds one live piece (`cryptRequest`): the kind digit, the
// start identifier, then the channel code, the piece number and (wrapped kinds only) the skip value,
// scrambled by a key derived from channel and piece, and the key. The request asks for the name
// followed by ".swf".
class LivePieceName {
public:
    enum class Kind { Mp4, OpenChannel, ClosedChannel };

    // The kind digit of the name: "4" MP4, "1" open channel, "3" closed channel.
    static QChar kindDigit(Kind kind);

    // The name of piece `piece` of channel `cdCanal` in the stream `randomStartId`. skip (a position in
    // the piece) is carried only by wrapped kinds and only when above 0. Negative codes, numbers or
    // identifiers have no name: the answer is then empty.
    static QString cryptRequest(Kind kind, qint32 randomStartId, qint32 cdCanal, qint32 piece,
                                qint32 skip = 0);

    // The key of the name: (channel + piece × M) modulo K, in exact 64-bit arithmetic.
    static int key(qint64 cdCanal, qint64 piece);

    static constexpr int fieldWidth = 6;
};
