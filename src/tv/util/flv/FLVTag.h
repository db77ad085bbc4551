#pragma once

#include "tv/util/ByteBuffer.h"

// One FLV tag before it is written: a coded sample or a codec configuration record, with its times.
class FLVTag {
public:
    enum FrameType : quint32 { NONE = 0, I_FRAME = 1, P_FRAME = 2, B_FRAME = 3, UNKNOWN = 4 };

    virtual ~FLVTag() = default;

    // Payload bytes in `data`: the writer sizes the tag from it.
    quint32 length = 0;
    // Decode time in milliseconds.
    quint32 timestamp = 0;
    quint32 frameType = NONE;
    // Composition offset in milliseconds (video).
    qint32 compositionTimestamp = 0;
    // Where the sample began in the media data it was copied from; not written.
    quint32 dataOffset = 0;
    ByteBuffer data;
    // A codec configuration (sequence header) tag.
    bool setup = false;

    virtual quint32 videoType() const { return 9; }
    virtual quint32 audioType() const { return 8; }
    quint32 type() const { return m_type; }
    void markAsVideo() { m_type = videoType(); }
    void markAsAudio() { m_type = audioType(); }
    bool isVideo() const { return m_type == videoType(); }
    bool isAudio() const { return m_type == audioType(); }

private:
    quint32 m_type = 0;
};
