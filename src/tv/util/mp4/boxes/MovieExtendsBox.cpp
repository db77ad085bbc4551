/*
 * Adds each "trex" to a list, so several tracks can have their own defaults.
 */
#include "tv/util/mp4/boxes/MovieExtendsBox.h"

bool MovieExtendsBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("trex"):
        m_trexs.append(parseChild<TrackExtendsBox>(buffer, start, size));
        return true;
    default:
        return false;
    }
}
