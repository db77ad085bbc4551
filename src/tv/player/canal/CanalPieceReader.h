#pragma once

#include "tv/player/canal/CanalPiece.h"
#include "tv/player/canal/LivePieceName.h"

// Unwraps the body of a live piece by the channel's piece kind: MP4 (the whole body is the payload, a
// top-level `skip` box the information), open channel (0xF1, flags, information, payload) or closed
// channel (0xF3, flags, for headers the timeline id and the information, payload). Any body gets an
// answer: the piece, or one of the failures below, which the downloader retries.
class CanalPieceReader {
public:
    static inline const QString NO_DATA = QStringLiteral("[sem dados]");
    static inline const QString BAD_FORMAT = QStringLiteral("[formato inválido]");

    static constexpr quint8 OPEN_MAGIC = 0xF1;
    static constexpr quint8 CLOSED_MAGIC = 0xF3;

    struct Read {
        CanalPiecePtr piece; // null on failure
        QString failure;
    };
    static Read read(LivePieceName::Kind kind, qint32 number, const QByteArray& body);

private:
    static Read readMp4(qint32 number, const QByteArray& body);
    static Read readOpen(qint32 number, const QByteArray& body);
    static Read readClosed(qint32 number, const QByteArray& body);
};
