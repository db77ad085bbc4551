#pragma once

#include "tv/player/canal/LivePieceName.h"

#include <QStringView>
#include <optional>

// What a live piece name asks for: the inverse of LivePieceName::cryptRequest.
struct LivePieceAddress {
    LivePieceName::Kind kind = LivePieceName::Kind::Mp4;
    qint32 randomStartId = 0;
    qint32 canal = 0;
    qint32 piece = 0;
    qint32 skip = 0;
};

class LivePieceNameReader {
public:
    // The address of a name as the client writes it, or none: a name that is not exactly what the
    // client would write for the address it decodes to (wrong key, odd skip digits, a skip on an MP4
    // name, a stray character) is not a name.
    static std::optional<LivePieceAddress> read(QStringView name);
};
