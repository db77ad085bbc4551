/*
 * Keeps the "stsd" child, the last one if repeated; false marks other types.
 */
#include "tv/util/mp4/boxes/SampleTableBox.h"

bool SampleTableBox::parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) {
    switch (type) {
    case code("stsd"):
        m_stsd = parseChild<SampleDescriptionBox>(buffer, start, size);
        return true;
    default:
        return false;
    }
}
