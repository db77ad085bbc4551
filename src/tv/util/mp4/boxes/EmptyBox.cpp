/*
 * Keeps what follows the 8-byte header; size() must be at least 8.
 */
#include "tv/util/mp4/boxes/EmptyBox.h"

void EmptyBox::parse(ByteBuffer& buffer) {
    buffer.setPosition(start() + 8);
    m_data = buffer.readBytes(size() - 8);
}
