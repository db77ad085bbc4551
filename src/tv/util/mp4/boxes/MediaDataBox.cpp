/*
 * Takes the payload as the size less the 8-byte header: 108 bytes hold 100.
 */
#include "tv/util/mp4/boxes/MediaDataBox.h"

void MediaDataBox::parse(ByteBuffer& buffer) {
    buffer.setPosition(start() + 8);
    m_data = buffer.readBytes(size() - 8);
}
