// libFuzzer target for the live pieces: the unwrapping of a piece body by its kind (MP4 with a `skip`
// box, open channel 0xF1, closed channel 0xF3) and the three information layouts read on their own.
// The first byte picks the kind; the rest is the body. Every body must get a piece or a described
// failure, and nothing may read outside its buffer.
#include "Require.h"
#include "tv/player/canal/CanalPieceReader.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {
LivePieceName::Kind kindOf(uint8_t selector) {
    switch (selector % 3) {
    case 0:
        return LivePieceName::Kind::Mp4;
    case 1:
        return LivePieceName::Kind::OpenChannel;
    default:
        return LivePieceName::Kind::ClosedChannel;
    }
}

void unwrap(LivePieceName::Kind kind, const QByteArray& body) {
    const CanalPieceReader::Read read = CanalPieceReader::read(kind, 1, body);
    if (!read.piece) {
        require(read.failure == CanalPieceReader::NO_DATA || read.failure == CanalPieceReader::BAD_FORMAT,
                "a piece refused says why in one of the described failures");
        return;
    }
    require(read.piece->bytes && *read.piece->bytes == body && read.piece->payloadStart >= 0 &&
                read.piece->payloadStart <= body.size(),
            "the piece keeps the body, its payload starting within it");
}

void readLayouts(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    CanalPiece a;
    a.setExtraData(text);
    CanalPiece b;
    b.setExtraDataA(text);
    CanalPiece c;
    c.parsePieceInfo(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    unwrap(kindOf(data[0]), body);
    readLayouts(body);
    return 0;
}
