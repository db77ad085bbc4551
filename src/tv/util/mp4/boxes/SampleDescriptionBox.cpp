#include "tv/util/mp4/boxes/SampleDescriptionBox.h"

#include "tv/util/mp4/boxes/SegmentScan.h"

void SampleDescriptionBox::parseBox(ByteBuffer& buffer) {
    const quint32 count = buffer.readUnsignedInt();
    // The entry count is not trusted: entries end with the box, and an entry takes at least its
    // 8-byte header, so that a size of 0 cannot hold the walk in place.
    for (quint32 i = 0; i < count && buffer.position() < end(); ++i) {
        SegmentScan::spend(1);
        const qint64 entryStart = buffer.position();
        const quint32 entrySize = Box::readSize(buffer);
        const quint32 format = buffer.readUnsignedInt();
        m_sampleEntries.append(parseChild<SampleEntry>(buffer, entryStart, entrySize, format));
    }
}
