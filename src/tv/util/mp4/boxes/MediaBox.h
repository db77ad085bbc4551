/*
 * Holds one child of each of three kinds, filled by parseChildBox while the box is parsed and read
 * afterwards through plain pointers.
 */
#pragma once

#include "tv/util/mp4/boxes/HandlerReferenceBox.h"
#include "tv/util/mp4/boxes/MediaHeaderBox.h"
#include "tv/util/mp4/boxes/MediaInformationBox.h"

// "mdia": a track's media: header, handler and media information.
class MediaBox : public Box {
public:
    MediaBox(qint64 start, quint32 size) : Box(code("mdia"), start, size) {}

    // Null when no such child was parsed, as with the two getters below; the box keeps ownership.
    const MediaHeaderBox* mdhd() const { return m_mdhd.get(); }
    const HandlerReferenceBox* hdlr() const { return m_hdlr.get(); }
    const MediaInformationBox* minf() const { return m_minf.get(); }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    std::shared_ptr<const MediaHeaderBox> m_mdhd;
    std::shared_ptr<const HandlerReferenceBox> m_hdlr;
    std::shared_ptr<const MediaInformationBox> m_minf;
};
