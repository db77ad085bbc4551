/*
 * Indexes an FLV file by walking from tag to tag, checking each length before its bytes are read,
 * and restamps tags in copies of those bytes. The index holds offsets into the owned buffer, not
 * copies of the tags. One malformed tag rejects the whole file.
 */
#include "content/FlvFile.h"

#include <QtEndian>

namespace {
quint32 read24(const uchar* at) {
    return quint32(at[0]) << 16 | quint32(at[1]) << 8 | at[2];
}

// Video: frame type 1 with an AVC packet of coded data (type 1). Set-up: a sequence header of either
// kind (packet type 0) or script data.
void classify(FlvFile::Tag& tag, const uchar* data, quint32 dataSize) {
    if (tag.type == FlvFile::Script) {
        tag.setup = true;
        return;
    }
    if (dataSize < 2)
        return;
    const bool sequenceHeader = data[1] == 0;
    if (tag.type == FlvFile::Video) {
        tag.setup = sequenceHeader;
        tag.keyFrame = !sequenceHeader && (data[0] >> 4) == 1;
    } else if (tag.type == FlvFile::Audio) {
        // Sound format 10 is AAC, the one audio format here whose second byte is a packet type; in
        // others that byte is already sound data.
        tag.setup = (data[0] >> 4) == 10 && sequenceHeader;
    }
}
} // namespace

std::optional<FlvFile> FlvFile::read(QByteArray bytes, QString* error) {
    FlvFile file;
    file.m_bytes = std::move(bytes);
    const auto* data = reinterpret_cast<const uchar*>(file.m_bytes.constData());
    const qsizetype size = file.m_bytes.size();
    if (size < 9 + SIZE_FIELD || !file.m_bytes.startsWith("FLV")) {
        *error = QStringLiteral("not an FLV file");
        return std::nullopt;
    }
    const quint32 headerSize = qFromBigEndian<quint32>(data + 5);
    if (headerSize < 9 || headerSize > quint32(size - SIZE_FIELD)) {
        *error = QStringLiteral("bad FLV header size");
        return std::nullopt;
    }
    // With the usual 9-byte header the first tag starts at 13, after the size field of tag 0.
    qsizetype at = qsizetype(headerSize) + SIZE_FIELD;
    file.m_firstTag = at;
    while (at < size) {
        if (size - at < TAG_HEADER + SIZE_FIELD) {
            *error = QStringLiteral("FLV tag cut short at %1").arg(at);
            return std::nullopt;
        }
        const quint32 dataSize = read24(data + at + 1);
        const qsizetype length = TAG_HEADER + qsizetype(dataSize) + SIZE_FIELD;
        // Guarantees that every recorded tag lies wholly inside the file, so offset and length can
        // be used to cut it without further checks.
        if (length > size - at) {
            *error = QStringLiteral("FLV tag cut short at %1").arg(at);
            return std::nullopt;
        }
        Tag tag;
        tag.offset = at;
        tag.length = length;
        tag.type = data[at] & 0x1f;
        // The low 24 bits come first and the top byte last: 0x01020304 is stored as 02 03 04 01.
        // stamp writes the same order.
        tag.timestamp = qint64(read24(data + at + 4)) | qint64(data[at + 7]) << 24;
        classify(tag, data + at + TAG_HEADER, dataSize);
        file.m_hasVideo = file.m_hasVideo || tag.type == Video;
        file.m_tags.append(tag);
        at += length;
    }
    return file;
}

void FlvFile::stamp(QByteArray& bytes, qsizetype offset, qint64 timestamp) {
    const auto value = quint32(timestamp);
    char* at = bytes.data() + offset + 4;
    at[0] = char(value >> 16);
    at[1] = char(value >> 8);
    at[2] = char(value);
    at[3] = char(value >> 24);
}
