/*
 * Decodes a code by counting zeros up to the first 1 bit, then reading that many more bits as an
 * addend.
 */
#include "tv/util/flv/ExpGolombReader.h"

std::optional<quint32> ExpGolombReader::readBit() {
    if (m_bit >= m_bitLength)
        return std::nullopt;
    const quint32 bit = (m_bytes[m_bit >> 3] >> (7 - (m_bit & 7))) & 1;
    ++m_bit;
    return bit;
}

std::optional<quint64> ExpGolombReader::readUnsigned() {
    int zeros = 0;
    for (;;) {
        const std::optional<quint32> bit = readBit();
        if (!bit)
            return std::nullopt;
        if (*bit)
            break;
        ++zeros;
    }
    // Longer codes than 63 bits cannot be valid here; they read as the largest value.
    quint64 value = 0;
    for (int i = 0; i < zeros; ++i) {
        const std::optional<quint32> bit = readBit();
        if (!bit)
            return std::nullopt;
        if (zeros < 64)
            value = value << 1 | *bit;
    }
    if (zeros >= 64)
        return ~quint64(0);
    // For the bits 00110, zeros is 2 and the last two bits give value 2, so the result is 3 + 2 =
    // 5.
    return (quint64(1) << zeros) - 1 + value;
}
