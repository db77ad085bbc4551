#pragma once

#include <QtGlobal>
#include <optional>

// Reads unsigned exp-Golomb codes from raw bytes, most significant bit first, without removing
// emulation-prevention bytes. A code that runs past the last byte answers nothing.
class ExpGolombReader {
public:
    ExpGolombReader(const uchar* bytes, qint64 length) : m_bytes(bytes), m_bitLength(length * 8) {}

    std::optional<quint64> readUnsigned();

private:
    std::optional<quint32> readBit();

    const uchar* m_bytes;
    qint64 m_bitLength;
    qint64 m_bit = 0;
};
