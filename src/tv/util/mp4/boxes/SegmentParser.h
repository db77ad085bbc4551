#pragma once

#include "tv/util/mp4/boxes/Box.h"

#include <QHash>
#include <QList>
#include <memory>

// Reads the top-level boxes of a piece of fragmented MP4. Only the types of `typeList` become
// objects; every other top-level box is stepped over.
class SegmentParser {
public:
    using Factory = std::shared_ptr<Box> (*)(qint64 start, quint32 size);
    // "moov", "moof", "mdat" and "skip" to their classes.
    static const QHash<quint32, Factory>& typeList();

    // Every complete top-level box from the position on. On return the position is behind the last
    // whole box: at the start of an incomplete box, or at a tail of fewer than 8 bytes.
    static QList<std::shared_ptr<const Box>> parse(ByteBuffer& buffer);
    // The first top-level box of that type (of a type in `typeList`), or none. The position is the
    // same on return as on entry, unless the box fails to parse.
    static std::shared_ptr<const Box> searchBox(ByteBuffer& buffer, quint32 type);

private:
    // The header of the next top-level box when the whole box lies in the buffer.
    static std::optional<Box::Header> nextCompleteBox(ByteBuffer& buffer);
    static std::shared_ptr<const Box> build(const Box::Header& header, ByteBuffer& buffer);
};
