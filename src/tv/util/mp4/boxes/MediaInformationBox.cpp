/*
 * Picks the sample table out of the children of "minf"; false marks a type it does not take.
 */
#include "tv/util/mp4/boxes/MediaInformationBox.h"

bool MediaInformationBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("stbl"):
        m_stbl = parseChild<SampleTableBox>(buffer, start, size);
        return true;
    default:
        return false;
    }
}
