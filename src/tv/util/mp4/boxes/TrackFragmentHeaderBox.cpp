/*
 * Reads the optional fields in their stored order, each only when its flag is set.
 */
#include "tv/util/mp4/boxes/TrackFragmentHeaderBox.h"

void TrackFragmentHeaderBox::parseBox(ByteBuffer& buffer) {
    m_trackId = buffer.readUnsignedInt();
    if (flags() & BASE_DATA_OFFSET_PRESENT) {
        buffer.skip(4); // the high 32 bits
        m_baseDataOffset = buffer.readUnsignedInt();
    }
    // Unused, but it must be stepped over or the duration would be read from its bytes.
    if (flags() & SAMPLE_DESCRIPTION_INDEX_PRESENT)
        buffer.skip(4);
    if (flags() & DEFAULT_SAMPLE_DURATION_PRESENT)
        m_defaultSampleDuration = buffer.readUnsignedInt();
}
