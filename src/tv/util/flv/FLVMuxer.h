#pragma once

#include "tv/util/flv/FLVTag.h"

#include <QList>

// Writes the FLV file header and FLV tags (H.264 video, AAC audio) onto a byte buffer.
class FLVMuxer {
public:
    FLVMuxer() = delete;

    static ByteBuffer& writeFileStart(ByteBuffer& buffer);
    static ByteBuffer writeFileStart();
    static ByteBuffer& writeTag(const FLVTag& tag, ByteBuffer& buffer);
    static ByteBuffer writeTag(const FLVTag& tag);
    // Writes the tags in list order, taking them off the list: it is empty afterwards.
    static ByteBuffer& writeTags(QList<FLVTag>& tags, ByteBuffer& buffer);
    static ByteBuffer writeTags(QList<FLVTag>& tags);

    // Bytes a tag takes in the stream: header, media header, payload and previous-tag-size.
    static qint64 writtenSize(const FLVTag& tag);

private:
    static quint32 tagSize(const FLVTag& tag);
    static int writeVideoHeader(const FLVTag& tag, uchar* out);
    static int writeAudioHeader(const FLVTag& tag, uchar* out);
};
