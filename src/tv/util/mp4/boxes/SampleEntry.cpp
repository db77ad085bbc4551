#include "tv/util/mp4/boxes/SampleEntry.h"

#include "tv/util/mp4/boxes/SegmentScan.h"

void SampleEntry::goToBox(ByteBuffer& buffer, quint32 type) {
    const qint64 found = SegmentScan::find(buffer, qMax<qint64>(buffer.position(), 0), type);
    if (found < 0) {
        buffer.setPosition(buffer.length());
        throw MediaError(
            QStringLiteral("Couldn't find any '%1' box").arg(QString::fromLatin1(typeText(type))));
    }
    buffer.setPosition(found - 4); // the box's size comes before its type
}

quint8 SampleEntry::readDescriptorSize(ByteBuffer& buffer) {
    // Only the one-byte form and the four-byte form 0x80 0x80 0x80 n are understood.
    const quint8 size = buffer.readUnsignedByte();
    if (size != 0x80)
        return size;
    buffer.skip(2);
    return buffer.readUnsignedByte();
}

void SampleEntry::parseVideoEntry(ByteBuffer& buffer) {
    buffer.skip(78); // the visual sample entry's fields
    goToBox(buffer, code("avcC"));
    const quint32 size = buffer.readUnsignedInt();
    buffer.skip(4);
    m_data = buffer.readBytes(qint64(size) - 8);
}

void SampleEntry::parseAudioEntry(ByteBuffer& buffer) {
    buffer.skip(16); // reserved, data reference index, reserved
    channelCount = buffer.readUnsignedShort();
    sampleSize = buffer.readUnsignedShort();
    goToBox(buffer, code("esds"));
    buffer.skip(8 + 5); // box header; version and flags; the ES descriptor's tag
    readDescriptorSize(buffer);
    buffer.skip(4); // ES ID, ES flags (no optional fields expected), the decoder configuration's tag
    readDescriptorSize(buffer);
    buffer.skip(14); // object type, stream type, buffer size, bit rates, the specific information's tag
    const quint8 size = readDescriptorSize(buffer);
    m_data = buffer.readBytes(size);
}

void SampleEntry::parse(ByteBuffer& buffer) {
    buffer.setPosition(start() + 8);
    if (m_format == code("avc1"))
        parseVideoEntry(buffer);
    else if (m_format == code("mp4a"))
        parseAudioEntry(buffer);
    buffer.setPosition(end());
}
