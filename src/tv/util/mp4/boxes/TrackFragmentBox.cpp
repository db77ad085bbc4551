/*
 * Keeps one "tfhd", the last if repeated, but adds each "trun" to a list, since a fragment can
 * hold several runs.
 */
#include "tv/util/mp4/boxes/TrackFragmentBox.h"

bool TrackFragmentBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("tfhd"):
        m_tfhd = parseChild<TrackFragmentHeaderBox>(buffer, start, size);
        return true;
    case code("trun"):
        m_truns.append(parseChild<TrackFragmentRunBox>(buffer, start, size));
        return true;
    default:
        return false;
    }
}
