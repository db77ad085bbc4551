/*
 * Keeps the handler type as a 32-bit code, which the header turns into text on request.
 */
#include "tv/util/mp4/boxes/HandlerReferenceBox.h"

void HandlerReferenceBox::parseBox(ByteBuffer& buffer) {
    buffer.skip(4); // pre-defined
    m_type = buffer.readUnsignedInt();
}
