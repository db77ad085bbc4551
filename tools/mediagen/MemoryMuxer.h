#pragma once

#include <QByteArray>
#include <QString>

struct AVFormatContext;
struct AVIOContext;
struct AVStream;
struct AVCodecContext;
struct AVPacket;
struct AVDictionary;

namespace mediagen {

// A libavformat muxer whose output goes into a byte array through a custom, non-seekable AVIOContext.
class MemoryMuxer {
public:
    MemoryMuxer() = default;
    ~MemoryMuxer();
    MemoryMuxer(const MemoryMuxer&) = delete;
    MemoryMuxer& operator=(const MemoryMuxer&) = delete;

    bool open(const char* formatName, QString* error);
    bool needsGlobalHeader() const;
    AVStream* addStream(const AVCodecContext* encoder, QString* error);
    bool writeHeader(AVDictionary** options, QString* error);
    // Takes the packet's contents; its timestamps are in `encoder`'s time base.
    bool write(AVPacket* packet, const AVCodecContext* encoder, AVStream* stream, QString* error);
    bool finish(QString* error);
    const QByteArray& output() const { return output_; }

private:
    static int writeBytes(void* opaque, uint8_t* data, int size);

    AVFormatContext* format_ = nullptr;
    AVIOContext* io_ = nullptr;
    QByteArray output_;
};

} // namespace mediagen
