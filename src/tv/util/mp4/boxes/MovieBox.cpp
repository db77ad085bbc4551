/*
 * Collects each "trak" in a list but keeps a single "mvex", so a later one replaces the earlier.
 */
#include "tv/util/mp4/boxes/MovieBox.h"

bool MovieBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("trak"):
        m_traks.append(parseChild<TrackBox>(buffer, start, size));
        return true;
    case code("mvex"):
        m_mvex = parseChild<MovieExtendsBox>(buffer, start, size);
        return true;
    default:
        return false;
    }
}
