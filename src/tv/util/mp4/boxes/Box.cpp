/*
 * Reads box headers and walks a container's children by their sizes. A derived class that uses
 * this walk must override parseChildBox, as the base one throws at the first child.
 */
#include "tv/util/mp4/boxes/Box.h"

#include "tv/util/MediaError.h"
#include "tv/util/mp4/boxes/SegmentScan.h"

QByteArray Box::typeText(quint32 type) {
    const char text[4] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type)};
    return QByteArray(text, 4);
}

quint32 Box::readSize(ByteBuffer& buffer) {
    return qMax<quint32>(buffer.readUnsignedInt(), 8);
}

Box::Header Box::readHeader(ByteBuffer& buffer) {
    Header header;
    header.start = buffer.position();
    header.size = readSize(buffer);
    header.type = buffer.readUnsignedInt();
    return header;
}

Box::Box(quint32 type, qint64 start, quint32 size) : m_type(type), m_start(start), m_size(size) {}

void Box::parse(ByteBuffer& buffer) {
    // Children are not checked against this box's bounds: only the buffer's end stops a read.
    buffer.setPosition(m_start + 8);
    while (buffer.position() < end()) {
        SegmentScan::spend(1);
        const Header child = readHeader(buffer);
        parseChildBox(child.type, child.start, child.size, buffer);
        // Goes by the header's size, whatever the child's parser consumed, so a skipped or partly
        // read child can't misplace the next.
        buffer.setPosition(child.end());
    }
    // A last child may claim to reach past this box; the parent still continues from this box's
    // own end.
    buffer.setPosition(end());
}

bool Box::parseChildBox(quint32, qint64, quint32, ByteBuffer&) {
    throw MediaError(QStringLiteral("Method not implemented"));
}
