/*
 * Ties a track's header to its media; both are filled in by parseChildBox during parsing.
 */
#pragma once

#include "tv/util/mp4/boxes/MediaBox.h"
#include "tv/util/mp4/boxes/TrackHeaderBox.h"

// "trak": a track: its header and its media.
class TrackBox : public Box {
public:
    TrackBox(qint64 start, quint32 size) : Box(code("trak"), start, size) {}

    // Null when the child was not parsed, as is mdia, so check before following either.
    const TrackHeaderBox* tkhd() const { return m_tkhd.get(); }
    const MediaBox* mdia() const { return m_mdia.get(); }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    std::shared_ptr<const TrackHeaderBox> m_tkhd;
    std::shared_ptr<const MediaBox> m_mdia;
};
