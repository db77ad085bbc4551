/*
 * Finds a sample's frame type by stepping through its length-prefixed NAL units. An IDR slice or a
 * slice type of 5 to 9 settles it at once; types 0 to 2 are only noted until the end, because
 * later slices may differ.
 */
#include "tv/util/flv/NalUnit.h"

#include "tv/util/flv/ExpGolombReader.h"

namespace {
constexpr quint8 forbiddenZeroBit = 0x80;
constexpr quint8 idrSlice = 5;
constexpr quint8 nonIdrSlice = 1;
} // namespace

std::optional<FLVTag::FrameType> NalUnit::noteSliceType(quint64 sliceType, SliceTypesSeen& seen) {
    switch (sliceType) {
    case 0:
        seen.p = true;
        break;
    case 1:
        seen.b = true;
        break;
    case 2:
        seen.i = true;
        break;
    case 5:
        return FLVTag::P_FRAME;
    case 6:
        return FLVTag::B_FRAME;
    case 7:
        return FLVTag::I_FRAME;
    // Types 8 and 9 (SP and SI) have no matching FLV frame type.
    case 8:
    case 9:
        return FLVTag::UNKNOWN;
    default:
        break;
    }
    return std::nullopt;
}

std::optional<FLVTag::FrameType> NalUnit::inspectSlice(const ByteBuffer& sample, SliceTypesSeen& seen) {
    // The bits after the NAL header byte, up to the end of the sample; the position stays put.
    ExpGolombReader bits(sample.data() + sample.position(), sample.bytesAvailable());
    const std::optional<quint64> firstMbInSlice = bits.readUnsigned();
    const std::optional<quint64> sliceType = firstMbInSlice ? bits.readUnsigned() : std::nullopt;
    if (!sliceType)
        return FLVTag::UNKNOWN; // a slice header cut short
    // A first byte of 0x98 (1, then 00110) reads as macroblock 0 and slice type 5, so P_FRAME.
    return noteSliceType(*sliceType, seen);
}

FLVTag::FrameType NalUnit::parse(ByteBuffer& sample) {
    SliceTypesSeen seen;
    sample.setPosition(0);
    while (sample.bytesAvailable() > 0) {
        const quint32 length = sample.readUnsignedInt();
        const quint8 header = sample.readUnsignedByte();
        if (header & forbiddenZeroBit)
            return FLVTag::UNKNOWN;
        const quint8 type = header & 0x1F;
        if (type == idrSlice)
            return FLVTag::I_FRAME;
        if (type == nonIdrSlice)
            if (const std::optional<FLVTag::FrameType> answer = inspectSlice(sample, seen))
                return *answer;
        // The length includes the header byte already read. A length of 0 steps back one byte, yet
        // the loop still gains 4; one past the end simply ends the loop.
        sample.skip(qint64(length) - 1);
    }
    if (seen.b)
        return FLVTag::B_FRAME;
    if (seen.p)
        return FLVTag::P_FRAME;
    if (seen.i)
        return FLVTag::I_FRAME;
    return FLVTag::UNKNOWN;
}
