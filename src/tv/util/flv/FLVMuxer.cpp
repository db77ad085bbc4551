#include "tv/util/flv/FLVMuxer.h"

#include "tv/util/mp4/boxes/SampleEntry.h"

namespace {
constexpr uchar fileStart[13] = {'F', 'L', 'V', 0x01, 0x01, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00};
constexpr int tagHeaderSize = 11;
constexpr int previousTagSizeBytes = 4;

void put24(uchar* out, quint32 value) {
    out[0] = uchar(value >> 16);
    out[1] = uchar(value >> 8);
    out[2] = uchar(value);
}
} // namespace

ByteBuffer& FLVMuxer::writeFileStart(ByteBuffer& buffer) {
    // Flags: the video bit only, audio or not.
    buffer.writeBytes(fileStart, sizeof fileStart);
    return buffer;
}

ByteBuffer FLVMuxer::writeFileStart() {
    ByteBuffer buffer;
    return writeFileStart(buffer);
}

quint32 FLVMuxer::tagSize(const FLVTag& tag) {
    if (tag.isVideo())
        return tag.length + 5;
    if (tag.isAudio())
        return tag.length + 2;
    return tag.length;
}

qint64 FLVMuxer::writtenSize(const FLVTag& tag) {
    return tagHeaderSize + qint64(tagSize(tag)) - tag.length + tag.data.length() + previousTagSizeBytes;
}

int FLVMuxer::writeVideoHeader(const FLVTag& tag, uchar* out) {
    switch (tag.frameType) {
    case FLVTag::I_FRAME:
        out[0] = 0x17;
        break;
    case FLVTag::P_FRAME:
        out[0] = 0x27;
        break;
    case FLVTag::B_FRAME:
        out[0] = 0x37;
        break;
    default:
        out[0] = 0x17;
        break;
    }
    // A configuration record is the AVC sequence header; every other tag carries coded NAL units,
    // whatever its frame type, since a sequence-header type on a coded frame breaks decoders.
    const bool known = tag.frameType >= FLVTag::I_FRAME && tag.frameType <= FLVTag::B_FRAME;
    out[1] = known || !tag.setup ? 1 : 0;
    put24(out + 2, quint32(tag.compositionTimestamp));
    return 5;
}

int FLVMuxer::writeAudioHeader(const FLVTag& tag, uchar* out) {
    // AAC at the 44 kHz rate code; the size and channel bits come from the last audio entry parsed.
    out[0] = 0xAC | (SampleEntry::sampleSize == 16 ? 0x02 : 0) | (SampleEntry::channelCount == 2 ? 0x01 : 0);
    out[1] = tag.setup ? 0 : 1;
    return 2;
}

ByteBuffer& FLVMuxer::writeTag(const FLVTag& tag, ByteBuffer& buffer) {
    const quint32 size = tagSize(tag);
    uchar header[tagHeaderSize + 5];
    header[0] = uchar(tag.type());
    put24(header + 1, size);
    put24(header + 4, tag.timestamp);
    header[7] = uchar(tag.timestamp >> 24); // the extended timestamp: the high 8 bits
    put24(header + 8, 0);                   // stream ID
    int headerSize = tagHeaderSize;
    if (tag.isVideo())
        headerSize += writeVideoHeader(tag, header + tagHeaderSize);
    else if (tag.isAudio())
        headerSize += writeAudioHeader(tag, header + tagHeaderSize);
    buffer.writeBytes(header, headerSize);
    buffer.writeBytes(tag.data);
    buffer.writeUnsignedInt(size + tagHeaderSize);
    return buffer;
}

ByteBuffer FLVMuxer::writeTag(const FLVTag& tag) {
    ByteBuffer buffer;
    return writeTag(tag, buffer);
}

ByteBuffer& FLVMuxer::writeTags(QList<FLVTag>& tags, ByteBuffer& buffer) {
    qint64 total = 0;
    for (const FLVTag& tag : tags)
        total += writtenSize(tag);
    buffer.reserve(total);
    for (const FLVTag& tag : tags)
        writeTag(tag, buffer);
    tags.clear();
    return buffer;
}

ByteBuffer FLVMuxer::writeTags(QList<FLVTag>& tags) {
    ByteBuffer buffer;
    return writeTags(tags, buffer);
}
