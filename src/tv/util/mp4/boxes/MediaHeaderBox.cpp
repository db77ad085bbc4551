/*
 * Reads the time scale, whose place depends on the version's time fields.
 */
#include "tv/util/mp4/boxes/MediaHeaderBox.h"

void MediaHeaderBox::parseBox(ByteBuffer& buffer) {
    skipTimes(buffer, "MediaHeaderBox - Versão desconhecida!");
    m_timescale = buffer.readUnsignedInt();
}
