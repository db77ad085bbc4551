/*
 * Skips the times at the start of the content, then reads the track ID.
 */
#include "tv/util/mp4/boxes/TrackHeaderBox.h"

void TrackHeaderBox::parseBox(ByteBuffer& buffer) {
    skipTimes(buffer, "TrackHeaderBox - Versão desconhecida!");
    m_id = buffer.readUnsignedInt();
}
