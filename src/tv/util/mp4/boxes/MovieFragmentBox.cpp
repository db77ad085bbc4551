/*
 * Adds each "traf" to a list; false marks a type it does not take.
 */
#include "tv/util/mp4/boxes/MovieFragmentBox.h"

bool MovieFragmentBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("traf"):
        m_trafs.append(parseChild<TrackFragmentBox>(buffer, start, size));
        return true;
    default:
        return false;
    }
}
