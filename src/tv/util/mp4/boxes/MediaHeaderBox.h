#pragma once

#include "tv/util/mp4/boxes/FullBox.h"

// "mdhd": the track's time scale (units per second). Duration and language are not read.
class MediaHeaderBox : public FullBox {
public:
    MediaHeaderBox(qint64 start, quint32 size) : FullBox(code("mdhd"), start, size) {}
    quint32 timescale() const { return m_timescale; }

protected:
    void parseBox(ByteBuffer& buffer) override;

private:
    quint32 m_timescale = 0;
};
