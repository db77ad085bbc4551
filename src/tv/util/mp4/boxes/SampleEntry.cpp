#include "SampleEntry.h"

#include <cstring>

void SampleEntry::goToBox(ByteBuffer& buffer, quint32 type) {
    const uchar first = uchar(type >> 24);
    const uchar rest[3] = {uchar(type >> 16), uchar(type >> 8), uchar(type)};
    const uchar* bytes = buffer.data();
    const qint64 length = buffer.length();
    qint64 at = qMax<qint64>(buffer.position(), 0);
    while (at < length) {
        const void* found = std::memchr(bytes + at, first, size_t(length - at));
        if (!found)
            break;
        at = static_cast<const uchar*>(found) - bytes + 1;
        if (length - at < 3)
            break;
        const bool match = std::memcmp(bytes + at, rest, 3) == 0;
        // After a mismatch the scan goes on behind the three letters it compared.
        at += 3;
        if (match) {
            buffer.setPosition(at - 8);
            return;
        }
    }
    buffer.setPosition(length);
    throw MediaError(QStringLiteral("Couldn't find any '%1' box").arg(QString::fromLatin1(typeText(type))));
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
