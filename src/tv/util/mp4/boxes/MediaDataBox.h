#pragma once

#include "tv/util/mp4/boxes/Box.h"

// "mdat": the media data: its payload, the samples the fragment's runs point into.
class MediaDataBox : public Box {
public:
    MediaDataBox(qint64 start, quint32 size) : Box(code("mdat"), start, size) {}
    // Shares the bytes of the buffer the box was read from.
    const ByteBuffer& data() const { return m_data; }

    void parse(ByteBuffer& buffer) override;

private:
    ByteBuffer m_data;
};
