#include "TrackHeaderBox.h"

void TrackHeaderBox::parseBox(ByteBuffer& buffer) {
    skipTimes(buffer, "TrackHeaderBox - Versão desconhecida!");
    m_id = buffer.readUnsignedInt();
}
