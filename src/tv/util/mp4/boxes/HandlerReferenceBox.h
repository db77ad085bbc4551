#pragma once

#include "tv/util/mp4/boxes/FullBox.h"

// "hdlr": the handler type, "vide" or "soun" for the tracks the converter plays.
class HandlerReferenceBox : public FullBox {
public:
    HandlerReferenceBox(qint64 start, quint32 size) : FullBox(code("hdlr"), start, size) {}
    QByteArray type() const { return typeText(m_type); }
    quint32 typeCode() const { return m_type; }

protected:
    void parseBox(ByteBuffer& buffer) override;

private:
    quint32 m_type = 0;
};
