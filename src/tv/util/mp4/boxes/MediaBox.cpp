/*
 * Sorts the children of "mdia" by type into three single slots; a repeated child replaces the
 * earlier one, and false marks a type it does not take.
 */
#include "tv/util/mp4/boxes/MediaBox.h"

bool MediaBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("mdhd"):
        m_mdhd = parseChild<MediaHeaderBox>(buffer, start, size);
        return true;
    case code("hdlr"):
        m_hdlr = parseChild<HandlerReferenceBox>(buffer, start, size);
        return true;
    case code("minf"):
        m_minf = parseChild<MediaInformationBox>(buffer, start, size);
        return true;
    default:
        return false;
    }
}
