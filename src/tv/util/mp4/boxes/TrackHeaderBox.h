/*
 * Holds one track's ID, which stays 0 until parseBox has read it from the box's content.
 */
#pragma once

#include "tv/util/mp4/boxes/FullBox.h"

// "tkhd": the track ID.
class TrackHeaderBox : public FullBox {
public:
    TrackHeaderBox(qint64 start, quint32 size) : FullBox(code("tkhd"), start, size) {}
    quint32 id() const { return m_id; }

protected:
    void parseBox(ByteBuffer& buffer) override;

private:
    quint32 m_id = 0;
};
