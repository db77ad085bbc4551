/*
 * Reads the version and flags that follow the 8-byte box header, hands the rest to the subclass's
 * parseBox, then moves to the box's end.
 */
#include "tv/util/mp4/boxes/FullBox.h"

#include "tv/util/MediaError.h"

void FullBox::parse(ByteBuffer& buffer) {
    buffer.setPosition(start() + 8);
    m_version = buffer.readUnsignedByte();
    // High byte first, then the low 16 bits: 0x01 and 0x0203 give 0x010203.
    m_flags = quint32(buffer.readUnsignedByte()) << 16;
    m_flags |= buffer.readUnsignedShort();
    parseBox(buffer);
    buffer.setPosition(end());
}

void FullBox::parseBox(ByteBuffer&) {
    throw MediaError(QStringLiteral("Method not implemented"));
}

void FullBox::skipTimes(ByteBuffer& buffer, const char* unknownVersion) const {
    if (m_version > 1)
        throw MediaError(QString::fromUtf8(unknownVersion));
    buffer.skip(m_version == 0 ? 8 : 16);
}
