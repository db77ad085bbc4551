// libFuzzer target for the video engine's FLV reading: the tag reader fed the stream in pieces of
// varying size, as the engine gets them from the players, then the elementary-stream reader on every tag.
// The first input byte chooses the start (bit 0: after a seek, tags without a header) and seeds the
// piece sizes; the rest is the stream. Besides staying inside its buffers, the reader must read the same
// tags however the stream is cut, and keep no more than one unfinished tag.
#include "Require.h"
#include "platform/video/FlvElementaryReader.h"
#include "platform/video/FlvTagReader.h"

#include <QByteArray>
#include <QList>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Reading {
    QList<FlvTagData> tags;
    FlvTagReader::Status status = FlvTagReader::Status::Reading;
    int losses = 0;
    qint64 skipped = 0;
    qsizetype pending = 0;
};

// Each piece lives in a block of exactly its size (QByteArray::fromRawData does not copy), so a read
// past a piece's end reaches the sanitizer's red zone and not a QByteArray's spare capacity.
class Pieces {
public:
    QByteArray add(const uint8_t* data, size_t size) {
        m_blocks.push_back(std::make_unique<char[]>(size));
        std::memcpy(m_blocks.back().get(), data, size);
        return QByteArray::fromRawData(m_blocks.back().get(), qsizetype(size));
    }

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
};

// Piece sizes from 1 byte to 64 KiB, small ones as often as large ones.
class PieceSizes {
public:
    explicit PieceSizes(uint8_t seed) : m_state(0x9E3779B9u ^ seed) {}
    size_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        const unsigned bits = m_state % 17;
        return 1 + (m_state >> 8) % (size_t(1) << bits);
    }

private:
    uint32_t m_state;
};

void start(FlvTagReader& reader, bool afterSeek) {
    if (afterSeek)
        reader.expectTags();
    else
        reader.expectHeader();
}

Reading finish(const FlvTagReader& reader, QList<FlvTagData> tags, FlvTagReader::Status status) {
    return Reading{std::move(tags), status, reader.losses(), reader.skippedBytes(), reader.pendingBytes()};
}

Reading readInPieces(const uint8_t* data, size_t size, bool afterSeek, uint8_t seed, Pieces& pieces) {
    FlvTagReader reader;
    start(reader, afterSeek);
    QList<FlvTagData> tags;
    FlvTagReader::Status status = FlvTagReader::Status::Reading;
    PieceSizes sizes(seed);
    for (size_t at = 0; at < size;) {
        const size_t length = std::min(sizes.next(), size - at);
        status = reader.feed(pieces.add(data + at, length), tags);
        // What waits for more bytes is at most one tag, however long the stream.
        require(reader.pendingBytes() <= FlvTagReader::kMaxTagSize + 15, "at most one tag pending");
        at += length;
    }
    return finish(reader, std::move(tags), status);
}

Reading readWhole(const uint8_t* data, size_t size, bool afterSeek, Pieces& pieces) {
    FlvTagReader reader;
    start(reader, afterSeek);
    QList<FlvTagData> tags;
    const FlvTagReader::Status status = reader.feed(pieces.add(data, size), tags);
    return finish(reader, std::move(tags), status);
}

bool sameTag(const FlvTagData& a, const FlvTagData& b) {
    return a.type == b.type && a.timestamp == b.timestamp && a.body() == b.body() &&
           a.afterLoss == b.afterLoss;
}

void compare(const Reading& pieces, const Reading& whole) {
    require(pieces.status == whole.status, "same status in pieces as whole");
    require(pieces.losses == whole.losses, "same losses in pieces as whole");
    require(pieces.skipped == whole.skipped, "same bytes skipped in pieces as whole");
    // Once the reading has ended, what it still holds is of no account.
    if (whole.status == FlvTagReader::Status::Reading)
        require(pieces.pending == whole.pending, "same bytes pending in pieces as whole");
    require(pieces.tags.size() == whole.tags.size(), "as many tags in pieces as whole");
    for (qsizetype i = 0; i < pieces.tags.size(); ++i)
        require(sameTag(pieces.tags[i], whole.tags[i]), "the same tags in pieces as whole");
}

void checkTags(const Reading& reading) {
    for (const FlvTagData& tag : reading.tags) {
        require(tag.type == FlvTagData::Audio || tag.type == FlvTagData::Video ||
                    tag.type == FlvTagData::Script,
                "known tag type");
        require(tag.length <= FlvTagReader::kMaxTagSize, "tag body within the limit");
        require(tag.offset >= 0 && tag.offset + tag.length <= tag.buffer.size(),
                "tag body inside its buffer");
        require(tag.timestamp >= 0, "time not negative");
    }
    if (reading.status == FlvTagReader::Status::Lost)
        require(reading.skipped > FlvTagReader::kMaxSkippedRun, "lost only after the limit of skipped bytes");
}

void readUnits(const QList<FlvTagData>& tags, Pieces& pieces) {
    for (const FlvTagData& tag : tags) {
        FlvTagData exact = tag;
        exact.buffer = pieces.add(tag.data(), size_t(tag.length));
        exact.offset = 0;
        const ElementaryUnit unit = FlvElementaryReader::read(exact);
        if (unit.kind == ElementaryUnit::Kind::Nothing)
            continue;
        require(unit.size() > 0 && unit.offset >= 0 && unit.offset + unit.size() <= exact.length,
                "payload inside the body");
        require(unit.dts == tag.timestamp, "decoding time of the tag");
        if (unit.kind == ElementaryUnit::Kind::VideoConfig)
            require(FlvElementaryReader::isAvcConfig(unit.data(), unit.size()), "a valid AVC configuration");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool afterSeek = data[0] & 1;
    const uint8_t seed = data[0] >> 1;
    Pieces pieces;
    const Reading inPieces = readInPieces(data + 1, size - 1, afterSeek, seed, pieces);
    const Reading whole = readWhole(data + 1, size - 1, afterSeek, pieces);
    compare(inPieces, whole);
    checkTags(whole);
    readUnits(whole.tags, pieces);
    return 0;
}
