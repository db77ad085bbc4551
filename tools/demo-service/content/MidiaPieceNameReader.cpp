/*
 * Decodes on-demand piece names by unscrambling the whole name and cutting the plain digits into
 * fixed-width fields, the last field taking whatever is left. readMp4 and readFlv encode their
 * result again and refuse a name that differs. fileNumberOf makes no such comparison, so its
 * number only serves to find the stream; the reading for that stream's model must still follow.
 */
#include "content/MidiaPieceNameReader.h"

#include "tv/player/canal/PieceNameCipher.h"
#include "tv/player/midia/MidiaPieceName.h"

namespace {
constexpr int FILE_NUMBER_DIGITS = MidiaPieceName::fileNumberWidth;
constexpr int SIZE_DIGITS = MidiaPieceName::sizeWidth;

// Longer names than any stream of this service needs are refused before any work.
constexpr qsizetype MAX_NAME = 40;

std::optional<QString> plainOf(QStringView name) {
    if (name.size() > MAX_NAME)
        return std::nullopt;
    const auto unscrambled = PieceNameCipher::unscramble(name);
    if (!unscrambled)
        return std::nullopt;
    return unscrambled->plain;
}
} // namespace

std::optional<qint64> MidiaPieceNameReader::fileNumberOf(QStringView name) {
    const auto plain = plainOf(name);
    // A file number with nothing after it is refused, as both models need at least one more digit.
    if (!plain || plain->size() <= FILE_NUMBER_DIGITS)
        return std::nullopt;
    return PieceNameCipher::readBase36(QStringView(*plain).left(FILE_NUMBER_DIGITS));
}

std::optional<Mp4PieceAddress> MidiaPieceNameReader::readMp4(QStringView name) {
    const auto plain = plainOf(name);
    if (!plain || plain->size() <= FILE_NUMBER_DIGITS + SIZE_DIGITS)
        return std::nullopt;
    // A view into plain, which must outlive the fields read from it.
    const QStringView digits = *plain;
    const auto fileNumber = PieceNameCipher::readBase36(digits.left(FILE_NUMBER_DIGITS));
    const auto size = PieceNameCipher::readBase36(digits.mid(FILE_NUMBER_DIGITS, SIZE_DIGITS));
    const auto start = PieceNameCipher::readBase36(digits.mid(FILE_NUMBER_DIGITS + SIZE_DIGITS));
    // The name holds size before start, while cryptRequestMp4 and the address take start before
    // size.
    if (!fileNumber || !size || !start || MidiaPieceName::cryptRequestMp4(*fileNumber, *start, *size) != name)
        return std::nullopt;
    return Mp4PieceAddress{*fileNumber, *start, *size};
}

std::optional<FlvPieceAddress> MidiaPieceNameReader::readFlv(QStringView name) {
    const auto plain = plainOf(name);
    if (!plain || plain->size() <= FILE_NUMBER_DIGITS)
        return std::nullopt;
    const QStringView digits = *plain;
    const auto fileNumber = PieceNameCipher::readBase36(digits.left(FILE_NUMBER_DIGITS));
    // Covers all the digits that readMp4 would split into size and start.
    const auto piece = PieceNameCipher::readBase36(digits.mid(FILE_NUMBER_DIGITS));
    if (!fileNumber || !piece || MidiaPieceName::cryptRequestFlv(*fileNumber, *piece) != name)
        return std::nullopt;
    return FlvPieceAddress{*fileNumber, *piece};
}
