/*
 * Turns one FLV tag into a decoder unit that shares the tag's buffer, or into a unit of kind
 * Nothing when the tag is not one to play. The tag type picks the audio or video path; each checks
 * length and codec before it reads further, and unitAfter leaves out the codec header. No state is
 * kept between tags.
 */
#include "platform/video/FlvElementaryReader.h"

#include <QtEndian>

namespace {
constexpr int kSoundFormatAac = 10;
constexpr int kCodecAvc = 7;
constexpr int kFrameKey = 1;
constexpr int kFrameInfo = 5;
constexpr int kAacHeaderSize = 2;
constexpr int kAvcHeaderSize = 5;

// Sign-extends a big-endian 24-bit number: FF FF D8 is 16777176, and less 16777216 that is -40.
qint32 signed24(const uchar* p) {
    const qint32 value = (qint32(p[0]) << 16) | (qint32(p[1]) << 8) | p[2];
    return value & 0x800000 ? value - 0x1000000 : value;
}
} // namespace

ElementaryUnit FlvElementaryReader::read(const FlvTagData& tag) {
    if (tag.type == FlvTagData::Audio)
        return readAudio(tag);
    if (tag.type == FlvTagData::Video)
        return readVideo(tag);
    return {};
}

// The unit's payload: the tag's body after its codec header, in the tag's own buffer.
ElementaryUnit FlvElementaryReader::unitAfter(const FlvTagData& tag, qsizetype header,
                                              ElementaryUnit::Kind kind) {
    ElementaryUnit unit;
    unit.kind = kind;
    unit.buffer = tag.buffer;
    unit.offset = tag.offset + header;
    // Both callers have checked that the tag is longer than its header, so the length is at least
    // 1.
    unit.length = tag.length - header;
    return unit;
}

ElementaryUnit FlvElementaryReader::readAudio(const FlvTagData& tag) {
    const uchar* p = tag.data();
    if (tag.length <= kAacHeaderSize || (p[0] >> 4) != kSoundFormatAac || p[1] > 1)
        return {};
    ElementaryUnit unit =
        unitAfter(tag, kAacHeaderSize,
                  p[1] == 0 ? ElementaryUnit::Kind::AudioConfig : ElementaryUnit::Kind::AudioSample);
    unit.dts = unit.pts = tag.timestamp;
    // A sound sample always counts as key, so after a flush the decode worker can start with the
    // next one.
    unit.key = true;
    return unit;
}

ElementaryUnit FlvElementaryReader::readVideo(const FlvTagData& tag) {
    const uchar* p = tag.data();
    if (tag.length <= kAvcHeaderSize || (p[0] & 0x0F) != kCodecAvc || (p[0] >> 4) == kFrameInfo)
        return {};
    const uchar* payload = p + kAvcHeaderSize;
    const qsizetype size = tag.length - kAvcHeaderSize;
    ElementaryUnit::Kind kind;
    if (p[1] == 0 && isAvcConfig(payload, size))
        kind = ElementaryUnit::Kind::VideoConfig;
    else if (p[1] == 1 || (p[1] == 0 && isAvcSample(payload, size)))
        // A "sequence header" that holds coded NAL units is played as the frame it is.
        kind = ElementaryUnit::Kind::VideoSample;
    else
        return {};
    ElementaryUnit unit = unitAfter(tag, kAvcHeaderSize, kind);
    unit.dts = tag.timestamp;
    // The three bytes after the packet type hold the offset from decoding to display time:
    // timestamp 1000 and 00 00 50 give pts 1080.
    unit.pts = tag.timestamp + (kind == ElementaryUnit::Kind::VideoSample ? signed24(p + 2) : 0);
    unit.key = (p[0] >> 4) == kFrameKey;
    return unit;
}

bool FlvElementaryReader::isAvcConfig(const uchar* data, qsizetype size) {
    // version, profile, compatibility, level, length size, SPS count
    if (size < 7 || data[0] != 1)
        return false;
    qsizetype pos = 5;
    for (int list = 0; list < 2; ++list) {
        if (pos >= size)
            return false;
        // Only the low five bits count the SPS, so 0xE1 means one; the PPS count takes the whole
        // byte and may be 0.
        const int count = list == 0 ? data[pos] & 0x1F : data[pos];
        ++pos;
        if (list == 0 && count == 0)
            return false;
        for (int i = 0; i < count; ++i) {
            if (pos + 2 > size)
                return false;
            const qsizetype length = qFromBigEndian<quint16>(data + pos);
            pos += 2 + length;
            if (length == 0 || pos > size)
                return false;
        }
    }
    return true;
}

bool FlvElementaryReader::isAvcSample(const uchar* data, qsizetype size) {
    qsizetype pos = 0;
    while (pos + 4 < size) {
        const qsizetype length = qFromBigEndian<quint32>(data + pos);
        if (length == 0 || length > size - pos - 4)
            return false;
        pos += 4 + length;
    }
    // Lengths 2 and 3 in 13 bytes move pos to 6 and then 13, a match; a leftover of one to four
    // bytes ends the loop short of size and fails.
    return size > 0 && pos == size;
}
