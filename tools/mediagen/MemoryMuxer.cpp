/*
 * Writes a media container into a QByteArray instead of a file. open() has to come first, since
 * the other steps work on format_; then come addStream() for each encoder, writeHeader(), the
 * write() calls and finish(). libavformat gathers bytes in the buffer of io_ and passes them to
 * writeBytes, which appends them to output_, so output() is complete only after finish().
 */
#include "MemoryMuxer.h"

#include "AvError.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace mediagen {

namespace {
constexpr int ioBufferSize = 64 * 1024;
}

MemoryMuxer::~MemoryMuxer() {
    // With custom I/O the format context does not own io_, so both are freed here. libavformat may
    // have replaced the buffer since open(), so the pointer is taken from io_, and before io_
    // itself goes.
    if (io_) {
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    avformat_free_context(format_);
}

int MemoryMuxer::writeBytes(void* opaque, uint8_t* data, int size) {
    static_cast<MemoryMuxer*>(opaque)->output_.append(reinterpret_cast<const char*>(data), size);
    return size;
}

bool MemoryMuxer::open(const char* formatName, QString* error) {
    int rc = avformat_alloc_output_context2(&format_, nullptr, formatName, nullptr);
    if (rc < 0) {
        *error = avErrorText(formatName, rc);
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    io_ = avio_alloc_context(buffer, ioBufferSize, 1, this, nullptr, &MemoryMuxer::writeBytes, nullptr);
    if (!buffer || !io_) {
        *error = QStringLiteral("out of memory");
        return false;
    }
    format_->pb = io_;
    format_->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

bool MemoryMuxer::needsGlobalHeader() const {
    return format_->oformat->flags & AVFMT_GLOBALHEADER;
}

AVStream* MemoryMuxer::addStream(const AVCodecContext* encoder, QString* error) {
    AVStream* stream = avformat_new_stream(format_, nullptr);
    if (!stream) {
        *error = QStringLiteral("out of memory");
        return nullptr;
    }
    const int rc = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (rc < 0) {
        *error = avErrorText("stream parameters", rc);
        return nullptr;
    }
    stream->time_base = encoder->time_base;
    return stream;
}

bool MemoryMuxer::writeHeader(AVDictionary** options, QString* error) {
    const int rc = avformat_write_header(format_, options);
    if (rc < 0)
        *error = avErrorText("writing the header", rc);
    return rc >= 0;
}

bool MemoryMuxer::write(AVPacket* packet, const AVCodecContext* encoder, AVStream* stream, QString* error) {
    // writeHeader() may change a stream's time base, so the one set in addStream() is only a
    // request. From 1/25 in the encoder to 1/12800 in the stream, a pts of 3 becomes 1536.
    av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
    packet->stream_index = stream->index;
    const int rc = av_interleaved_write_frame(format_, packet);
    if (rc < 0)
        *error = avErrorText("writing a packet", rc);
    return rc >= 0;
}

bool MemoryMuxer::finish(QString* error) {
    const int rc = av_write_trailer(format_);
    avio_flush(io_);
    if (rc < 0)
        *error = avErrorText("writing the trailer", rc);
    return rc >= 0;
}

} // namespace mediagen
