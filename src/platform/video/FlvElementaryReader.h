#pragma once

#include "platform/video/ElementaryUnit.h"
#include "platform/video/FlvTagData.h"

// Reads the audio and video tag headers of FLV: AAC and H.264 (AVC) are played; metadata, other
// codecs, video info frames and end-of-sequence markers give nothing.
class FlvElementaryReader {
public:
    static ElementaryUnit read(const FlvTagData& tag);

    // An AVCDecoderConfigurationRecord whose parameter set lengths stay inside it.
    static bool isAvcConfig(const uchar* data, qsizetype size);
    // Length-prefixed (4-byte) NAL units that fill the payload exactly.
    static bool isAvcSample(const uchar* data, qsizetype size);

private:
    static ElementaryUnit readAudio(const FlvTagData& tag);
    static ElementaryUnit readVideo(const FlvTagData& tag);
    static ElementaryUnit unitAfter(const FlvTagData& tag, qsizetype header, ElementaryUnit::Kind kind);
};
