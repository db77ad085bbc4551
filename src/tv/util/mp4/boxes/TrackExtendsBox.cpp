/*
 * Reads the track number and default duration, stepping over the index between them.
 */
#include "tv/util/mp4/boxes/TrackExtendsBox.h"

void TrackExtendsBox::parseBox(ByteBuffer& buffer) {
    m_trackId = buffer.readUnsignedInt();
    buffer.skip(4); // default sample description index
    m_defaultSampleDuration = buffer.readUnsignedInt();
}
