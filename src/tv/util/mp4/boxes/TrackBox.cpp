/*
 * Keeps the header and the media of a track in single slots; a repeated child replaces the earlier
 * one.
 */
#include "tv/util/mp4/boxes/TrackBox.h"

bool TrackBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("tkhd"):
        m_tkhd = parseChild<TrackHeaderBox>(buffer, start, size);
        return true;
    case code("mdia"):
        m_mdia = parseChild<MediaBox>(buffer, start, size);
        return true;
    default:
        return false;
    }
}
