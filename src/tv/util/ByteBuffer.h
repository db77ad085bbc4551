#pragma once

#include "tv/util/MediaError.h"

#include <QByteArray>
#include <QtEndian>

// A growable sequence of bytes with a read position. Reads are big-endian and bounds-checked: a read
// past the end raises the end-of-data MediaError and moves nothing. Copies of ranges (`readBytes`)
// share the bytes instead of duplicating them; writing to a shared buffer gives it its own bytes.
// Writes append at the end and leave the position there.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(QByteArray bytes);

    qint64 length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    qint64 position() const { return m_position; }
    // Any position may be set; a read from outside [0, length] fails.
    void setPosition(qint64 position) { m_position = position; }
    void skip(qint64 count) { m_position += count; }
    qint64 bytesAvailable() const { return m_position < m_length ? m_length - m_position : 0; }

    quint8 readUnsignedByte() { return *take(1); }
    quint16 readUnsignedShort() { return qFromBigEndian<quint16>(take(2)); }
    quint32 readUnsignedInt() { return qFromBigEndian<quint32>(take(4)); }
    qint32 readInt() { return qint32(readUnsignedInt()); }
    // The next `count` bytes as a buffer of their own (sharing these bytes), position 0.
    ByteBuffer readBytes(qint64 count);
    // `count` bytes from `at` as a buffer of their own; the position does not move.
    ByteBuffer sliced(qint64 at, qint64 count) const;

    const uchar* data() const { return reinterpret_cast<const uchar*>(m_storage.constData()) + m_offset; }
    QByteArray toByteArray() const;

    void reserve(qint64 count);
    void writeUnsignedByte(quint8 value) { writeBytes(&value, 1); }
    void writeUnsignedInt(quint32 value);
    void writeBytes(const ByteBuffer& bytes) { writeBytes(bytes.data(), bytes.length()); }
    void writeBytes(const void* bytes, qint64 count);

    friend bool operator==(const ByteBuffer& a, const ByteBuffer& b);

private:
    const uchar* take(qint64 count) {
        if (count < 0 || m_position < 0 || m_position > m_length - count)
            MediaError::endOfData(m_position, count, m_length);
        const uchar* at = data() + m_position;
        m_position += count;
        return at;
    }
    void ownBytes();

    QByteArray m_storage;
    qint64 m_offset = 0;
    qint64 m_length = 0;
    qint64 m_position = 0;
};
