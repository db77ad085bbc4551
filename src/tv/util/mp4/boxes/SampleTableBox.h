#pragma once

#include "tv/util/mp4/boxes/SampleDescriptionBox.h"

// "stbl": the sample table: only its sample descriptions are read.
class SampleTableBox : public Box {
public:
    SampleTableBox(qint64 start, quint32 size) : Box(code("stbl"), start, size) {}

    const SampleDescriptionBox* stsd() const { return m_stsd.get(); }

protected:
    bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer) override;

private:
    std::shared_ptr<const SampleDescriptionBox> m_stsd;
};
