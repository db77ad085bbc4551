/*
 * Holds the duration for samples whose fragment states none of its own.
 */
#pragma once

#include "tv/util/mp4/boxes/FullBox.h"

// "trex": a track's default sample duration for its fragments.
class TrackExtendsBox : public FullBox {
public:
    TrackExtendsBox(qint64 start, quint32 size) : FullBox(code("trex"), start, size) {}
    // Tells which track the default belongs to; 0 until the box is parsed.
    quint32 trackId() const { return m_trackId; }
    quint32 defaultSampleDuration() const { return m_defaultSampleDuration; }

protected:
    void parseBox(ByteBuffer& buffer) override;

private:
    quint32 m_trackId = 0;
    quint32 m_defaultSampleDuration = 0;
};
