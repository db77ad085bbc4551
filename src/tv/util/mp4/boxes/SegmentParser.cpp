/*
 * Walks the top-level boxes of a buffer and builds objects for the known types. Both public calls
 * open a SegmentScan first, then loop over nextCompleteBox, which checks that a box is whole
 * before build creates and parses it. The loops then move on by the header's end.
 */
#include "tv/util/mp4/boxes/SegmentParser.h"

#include "tv/util/mp4/boxes/EmptyBox.h"
#include "tv/util/mp4/boxes/MediaDataBox.h"
#include "tv/util/mp4/boxes/MovieBox.h"
#include "tv/util/mp4/boxes/MovieFragmentBox.h"
#include "tv/util/mp4/boxes/SegmentScan.h"

namespace {
// Gives the classes one function signature, so the table can hold plain function pointers.
template <class T> std::shared_ptr<Box> make(qint64 start, quint32 size) {
    return std::make_shared<T>(start, size);
}
} // namespace

const QHash<quint32, SegmentParser::Factory>& SegmentParser::typeList() {
    static const QHash<quint32, Factory> types = {
        {Box::code("moov"), &make<MovieBox>},
        {Box::code("moof"), &make<MovieFragmentBox>},
        {Box::code("mdat"), &make<MediaDataBox>},
        {Box::code("skip"), &make<EmptyBox>},
    };
    return types;
}

std::optional<Box::Header> SegmentParser::nextCompleteBox(ByteBuffer& buffer) {
    if (buffer.bytesAvailable() < 8)
        return std::nullopt;
    const qint64 start = buffer.position();
    const quint32 size = Box::readSize(buffer);
    // The sum is 64-bit and cannot wrap. A box of 50 bytes at 100 needs a length of 150; otherwise
    // the position goes back to 100, so the size is not lost to a later read.
    if (buffer.length() < start + size) {
        buffer.setPosition(start);
        return std::nullopt;
    }
    return Box::Header{start, size, buffer.readUnsignedInt()};
}

std::shared_ptr<const Box> SegmentParser::build(const Box::Header& header, ByteBuffer& buffer) {
    // An unlisted type yields a null pointer here, which is how it gets passed over.
    const Factory factory = typeList().value(header.type);
    if (!factory)
        return nullptr;
    std::shared_ptr<Box> box = factory(header.start, header.size);
    box->parse(buffer);
    return box;
}

QList<std::shared_ptr<const Box>> SegmentParser::parse(ByteBuffer& buffer) {
    // Must live through the whole loop: the boxes' searches and step counts reach it through a
    // thread-local pointer.
    const SegmentScan scan(buffer);
    QList<std::shared_ptr<const Box>> boxes;
    while (const std::optional<Box::Header> header = nextCompleteBox(buffer)) {
        if (std::shared_ptr<const Box> box = build(*header, buffer))
            boxes.append(std::move(box));
        // Needed for unlisted types too, whose position is still just behind the header.
        buffer.setPosition(header->end());
    }
    return boxes;
}

std::shared_ptr<const Box> SegmentParser::searchBox(ByteBuffer& buffer, quint32 type) {
    const SegmentScan scan(buffer);
    const qint64 entry = buffer.position();
    while (const std::optional<Box::Header> header = nextCompleteBox(buffer)) {
        if (header->type == type && typeList().contains(type)) {
            std::shared_ptr<const Box> box = build(*header, buffer);
            buffer.setPosition(entry);
            return box;
        }
        buffer.setPosition(header->end());
    }
    buffer.setPosition(entry);
    return nullptr;
}
