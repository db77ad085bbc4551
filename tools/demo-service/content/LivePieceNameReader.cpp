/*
 * Decodes a live piece name into an address and accepts it only if encoding that address again
 * gives the same name. The kind digit and start id are read as they stand; the rest is unscrambled
 * first, then split into channel, piece and skip. A field that cannot be read ends the reading
 * with no address.
 */
#include "content/LivePieceNameReader.h"

#include "tv/player/canal/PieceNameCipher.h"

#include <limits>

namespace {
constexpr int WIDTH = LivePieceName::fieldWidth;

std::optional<LivePieceName::Kind> kindOf(QChar digit) {
    for (const auto kind :
         {LivePieceName::Kind::Mp4, LivePieceName::Kind::OpenChannel, LivePieceName::Kind::ClosedChannel})
        if (LivePieceName::kindDigit(kind) == digit)
            return kind;
    return std::nullopt;
}

std::optional<qint32> read32(QStringView digits) {
    const auto value = PieceNameCipher::readBase36(digits);
    // Checked before the cast, which would turn a larger number into a different one.
    if (!value || *value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(*value);
}
} // namespace

std::optional<LivePieceAddress> LivePieceNameReader::read(QStringView name) {
    // kind digit + start id + channel and piece (two groups each way) + key
    if (name.size() < 1 + WIDTH + 2 * WIDTH + 2)
        return std::nullopt;
    const auto kind = kindOf(name.front());
    const auto randomStartId = read32(name.mid(1, WIDTH));
    const auto unscrambled = PieceNameCipher::unscramble(name.mid(1 + WIDTH));
    if (!kind || !randomStartId || !unscrambled)
        return std::nullopt;
    const QStringView plain = unscrambled->plain;
    const auto canal = read32(plain.mid(0, WIDTH));
    const auto piece = read32(plain.mid(WIDTH, WIDTH));
    // A missing skip counts as 0, while one that is present but unreadable refuses the name.
    const std::optional<qint32> skip = plain.size() > 2 * WIDTH ? read32(plain.mid(2 * WIDTH)) : qint32(0);
    if (!canal || !piece || !skip)
        return std::nullopt;
    LivePieceAddress address{*kind, *randomStartId, *canal, *piece, *skip};
    if (LivePieceName::cryptRequest(address.kind, address.randomStartId, address.canal, address.piece,
                                    address.skip) != name)
        return std::nullopt;
    return address;
}
