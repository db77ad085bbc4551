#pragma once

#include "tv/util/mp4/boxes/Box.h"

// "skip": a skip box: its payload (a live piece's information).
class EmptyBox : public Box {
public:
    EmptyBox(qint64 start, quint32 size) : Box(code("skip"), start, size) {}
    // Shares the bytes of the buffer the box was read from.
    const ByteBuffer& data() const { return m_data; }

    void parse(ByteBuffer& buffer) override;

private:
    ByteBuffer m_data;
};
