// libFuzzer target for the video engine's elementary-stream reader on one FLV tag: byte 0 is the tag
// type, bytes 1-4 its timestamp, the rest its body. The body lies in a block of exactly its size, so a
// read past it reaches the sanitizer's red zone. The AVC configuration and sample checks are run on the
// body directly as well, since the reader reaches them only behind a valid tag header.
#include "Require.h"
#include "platform/video/FlvElementaryReader.h"

#include <QByteArray>
#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

constexpr size_t kHeaderSize = 5;

void checkUnit(const FlvTagData& tag, const ElementaryUnit& unit) {
    if (unit.kind == ElementaryUnit::Kind::Nothing)
        return;
    require(tag.type == FlvTagData::Audio || tag.type == FlvTagData::Video,
            "a unit only from sound or picture");
    require(unit.isVideo() == (tag.type == FlvTagData::Video), "the unit of the tag's kind");
    require(unit.size() > 0 && unit.offset >= tag.offset &&
                unit.offset + unit.size() <= tag.offset + tag.length,
            "payload inside the body");
    require(unit.dts == tag.timestamp, "decoding time of the tag");
    if (unit.kind == ElementaryUnit::Kind::VideoConfig)
        require(FlvElementaryReader::isAvcConfig(unit.data(), unit.size()), "a valid AVC configuration");
    // Touch every payload byte: a payload that points outside the body shows here.
    unsigned sum = 0;
    for (qsizetype i = 0; i < unit.size(); ++i)
        sum += unit.data()[i];
    (void)sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderSize)
        return 0;
    const size_t bodySize = size - kHeaderSize;
    const auto block = std::make_unique<char[]>(bodySize);
    std::memcpy(block.get(), data + kHeaderSize, bodySize);
    const auto* body = reinterpret_cast<const uchar*>(block.get());

    FlvTagData tag;
    tag.type = data[0];
    tag.timestamp = qFromBigEndian<quint32>(data + 1);
    tag.buffer = QByteArray::fromRawData(block.get(), qsizetype(bodySize));
    tag.length = qsizetype(bodySize);
    checkUnit(tag, FlvElementaryReader::read(tag));

    FlvElementaryReader::isAvcConfig(body, qsizetype(bodySize));
    FlvElementaryReader::isAvcSample(body, qsizetype(bodySize));
    return 0;
}
