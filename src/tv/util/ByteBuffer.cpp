/*
 * A buffer is a window, given by offset and length, on a byte array that slices share with it.
 * Reading hands out further windows without copying; writing first makes sure the window is the
 * whole array, then appends at the end.
 */
#include "tv/util/ByteBuffer.h"

#include <cstring>

ByteBuffer::ByteBuffer(QByteArray bytes) : m_storage(std::move(bytes)), m_length(m_storage.size()) {}

ByteBuffer ByteBuffer::readBytes(qint64 count) {
    const uchar* at = take(count);
    ByteBuffer slice;
    // This shares the array rather than copying it, and keeps the bytes alive after the source
    // buffer is gone.
    slice.m_storage = m_storage;
    // The offset counts from the start of the array, not of this window, so a slice of a slice
    // stays right.
    slice.m_offset = at - reinterpret_cast<const uchar*>(m_storage.constData());
    slice.m_length = count;
    return slice;
}

ByteBuffer ByteBuffer::sliced(qint64 at, qint64 count) const {
    // Reading from a copy leaves this buffer's own position where it was.
    ByteBuffer reader = *this;
    reader.setPosition(at);
    return reader.readBytes(count);
}

QByteArray ByteBuffer::toByteArray() const {
    if (m_offset == 0 && m_length == m_storage.size())
        return m_storage;
    return QByteArray(reinterpret_cast<const char*>(data()), m_length);
}

void ByteBuffer::ownBytes() {
    // A slice of a larger array gets an array of its own before it grows.
    if (m_offset != 0 || m_length != m_storage.size()) {
        m_storage = QByteArray(reinterpret_cast<const char*>(data()), m_length);
        m_offset = 0;
    }
}

void ByteBuffer::reserve(qint64 count) {
    ownBytes();
    // The count is room on top of the present length.
    m_storage.reserve(m_length + count);
}

void ByteBuffer::writeUnsignedInt(quint32 value) {
    uchar bytes[4];
    qToBigEndian(value, bytes);
    writeBytes(bytes, 4);
}

void ByteBuffer::writeBytes(const void* bytes, qint64 count) {
    if (count <= 0)
        return;
    const auto* from = static_cast<const char*>(bytes);
    if (from >= m_storage.constData() && from < m_storage.constData() + m_storage.size()) {
        // Bytes of this very buffer: copy them before the storage can move.
        const QByteArray copy(from, count);
        // The copy lies outside the storage, so this second call goes straight to the append.
        writeBytes(copy.constData(), count);
        return;
    }
    ownBytes();
    m_storage.append(from, count);
    m_length += count;
    // Writing appends wherever the position stood, and leaves it at the end.
    m_position = m_length;
}

bool operator==(const ByteBuffer& a, const ByteBuffer& b) {
    // Only the bytes count, not position or offset; empty buffers are equal without their pointers
    // being read.
    return a.m_length == b.m_length &&
           (a.m_length == 0 || std::memcmp(a.data(), b.data(), size_t(a.m_length)) == 0);
}
