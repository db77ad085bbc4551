#pragma once

#include "tv/util/ByteBuffer.h"
#include "tv/util/flv/FLVTag.h"

// The frame type of an H.264 sample, from its NAL units (4-byte lengths before each) and the slice
// types of its slice headers.
class NalUnit {
public:
    NalUnit() = delete;

    // I_FRAME, P_FRAME, B_FRAME or UNKNOWN. Moves the sample's position through it; a sample that ends
    // inside a length or before a NAL header fails with the end-of-data error.
    static FLVTag::FrameType parse(ByteBuffer& sample);

private:
    struct SliceTypesSeen {
        bool i = false;
        bool p = false;
        bool b = false;
    };
    // The answer a slice type gives at once, if any; the others are noted in `seen`.
    static std::optional<FLVTag::FrameType> noteSliceType(quint64 sliceType, SliceTypesSeen& seen);
    static std::optional<FLVTag::FrameType> inspectSlice(const ByteBuffer& sample, SliceTypesSeen& seen);
};
