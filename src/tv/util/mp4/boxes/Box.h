#pragma once

#include "tv/util/ByteBuffer.h"

#include <QByteArray>
#include <memory>

// A box of an MP4 file: its type, where it starts in the buffer it was read from, and its size.
// The base `parse` is the container walk: every child is offered to `parseChildBox` and then
// stepped over by its size, taken or not.
class Box {
public:
    // A 4-character box type as one big-endian number, so that types compare as numbers.
    static constexpr quint32 code(const char (&text)[5]) {
        return quint32(uchar(text[0])) << 24 | quint32(uchar(text[1])) << 16 | quint32(uchar(text[2])) << 8 |
               quint32(uchar(text[3]));
    }
    static QByteArray typeText(quint32 type);

    // What a box header says. Sizes below 8 (the 0 of "to the end of the file" and the 1 of "a 64-bit
    // size follows" among them) are taken as 8, so that every walk moves forward.
    struct Header {
        qint64 start = 0;
        quint32 size = 0;
        quint32 type = 0;
        qint64 end() const { return start + size; }
    };
    static quint32 readSize(ByteBuffer& buffer);
    static Header readHeader(ByteBuffer& buffer);

    Box(quint32 type, qint64 start, quint32 size);
    virtual ~Box() = default;
    Box(const Box&) = delete;
    Box& operator=(const Box&) = delete;

    quint32 size() const { return m_size; }
    QByteArray boxType() const { return typeText(m_type); }
    quint32 boxTypeCode() const { return m_type; }
    qint64 start() const { return m_start; }
    qint64 end() const { return m_start + m_size; }

    // Reads the box from `buffer`; on return the position is the box's end.
    virtual void parse(ByteBuffer& buffer);

protected:
    // Builds and parses a child this box keeps; answers whether it took it.
    virtual bool parseChildBox(quint32 type, qint64 start, quint32 size, ByteBuffer& buffer);

    template <class T, class... Args>
    static std::shared_ptr<const T> parseChild(ByteBuffer& buffer, Args... args) {
        auto child = std::make_shared<T>(args...);
        child->parse(buffer);
        return child;
    }

private:
    quint32 m_type;
    qint64 m_start;
    quint32 m_size;
};
