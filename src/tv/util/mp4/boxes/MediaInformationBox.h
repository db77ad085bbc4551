/*
 * Links a track's media to its sample table, which parseChildBox fills in during parsing.
 */
#pragma once

#include "tv/util/mp4/boxes/SampleTableBox.h"

// "minf": a track's media information: the sample table.
class MediaInformationBox : public Box {
public:
    MediaInformationBox(qint64 start, quint32 size) : Box(code("minf"), start, size) {}

    // Null when no "stbl" was parsed; the box keeps ownership.
    const SampleTableBox* stbl() const { return m_stbl.get(); }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    std::shared_ptr<const SampleTableBox> m_stbl;
};
