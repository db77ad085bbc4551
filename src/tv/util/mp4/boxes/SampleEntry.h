#pragma once

#include "tv/util/mp4/boxes/Box.h"

#include <optional>

// One entry of "stsd": the codec configuration of its track. "avc1" keeps the AVC decoder
// configuration record of its "avcC", "mp4a" the AAC audio specific configuration of its "esds";
// other formats keep nothing. The audio fields are class-wide: the last "mp4a" entry parsed, by any
// reader, sets them, and the FLV writer reads them for every audio tag.
class SampleEntry : public Box {
public:
    static inline quint16 channelCount = 0;
    static inline quint16 sampleSize = 0;

    SampleEntry(qint64 start, quint32 size, quint32 format)
        : Box(code("????"), start, size), m_format(format) {}

    const std::optional<ByteBuffer>& data() const { return m_data; }

    void parse(ByteBuffer& buffer) override;

protected:
    // Moves to the start of the first box of that type from the position on, up to the end of the
    // whole buffer, or fails.
    static void goToBox(ByteBuffer& buffer, quint32 type);
    static quint8 readDescriptorSize(ByteBuffer& buffer);

private:
    void parseVideoEntry(ByteBuffer& buffer);
    void parseAudioEntry(ByteBuffer& buffer);

    quint32 m_format;
    std::optional<ByteBuffer> m_data;
};
