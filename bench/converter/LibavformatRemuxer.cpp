/*
 * Repackages MP4 pieces as FLV wholly in memory. One AVIOContext pulls input through PieceReader,
 * the other appends output to a QByteArray, and packets are copied between them without decoding.
 * Both contexts are made and released here, not by libavformat.
 */
#include "LibavformatRemuxer.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int ioBufferSize = 64 * 1024;

// The pieces one after the other, as a player hands them over.
struct PieceReader {
    const QList<QByteArray>* pieces;
    qsizetype piece = 0;
    qsizetype offset = 0;

    static int read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<PieceReader*>(opaque);
        // A loop, so that empty pieces are skipped too: with sizes 10, 0 and 5, the read after the
        // tenth byte moves straight to the third piece.
        while (self->piece < self->pieces->size() && self->offset == self->pieces->at(self->piece).size()) {
            ++self->piece;
            self->offset = 0;
        }
        if (self->piece == self->pieces->size())
            return AVERROR_EOF;
        const QByteArray& bytes = self->pieces->at(self->piece);
        // A read stops at the end of a piece: 100000 bytes asked for in steps of 65536 come as
        // 65536, then 34464.
        const int n = int(qMin<qsizetype>(size, bytes.size() - self->offset));
        std::memcpy(buffer, bytes.constData() + self->offset, size_t(n));
        self->offset += n;
        return n;
    }
};

int writeBytes(void* opaque, uint8_t* data, int size) {
    static_cast<QByteArray*>(opaque)->append(reinterpret_cast<const char*>(data), size);
    return size;
}

// Neither direction gets a seek function, so the data runs forward only and the piece with the MP4
// header has to come first.
AVIOContext* memoryIo(bool write, void* opaque) {
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    return avio_alloc_context(buffer, ioBufferSize, write ? 1 : 0, opaque,
                              write ? nullptr : &PieceReader::read, write ? &writeBytes : nullptr, nullptr);
}

void freeIo(AVIOContext* io) {
    if (io) {
        // Freed through the context, because libavformat may have replaced the buffer it was
        // given.
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

bool copyStreams(AVFormatContext* in, AVFormatContext* out) {
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* stream = avformat_new_stream(out, nullptr);
        if (!stream || avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar) < 0)
            return false;
        // The tag belongs to MP4; zero lets the FLV muxer choose its own.
        stream->codecpar->codec_tag = 0;
        stream->time_base = in->streams[i]->time_base;
    }
    return true;
}

bool copyPackets(AVFormatContext* in, AVFormatContext* out) {
    AVPacket* packet = av_packet_alloc();
    bool ok = true;
    while (ok && av_read_frame(in, packet) >= 0) {
        // Writing the header may have changed the output time base. FLV counts milliseconds, so a
        // timestamp of 90000 in units of 1/90000 becomes 1000.
        av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base,
                             out->streams[packet->stream_index]->time_base);
        ok = av_write_frame(out, packet) >= 0;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return ok;
}

} // namespace

QByteArray LibavformatRemuxer::remux(const QList<QByteArray>& pieces) {
    PieceReader reader{&pieces};
    QByteArray flv;
    qsizetype total = 0;
    for (const QByteArray& piece : pieces)
        total += piece.size();
    flv.reserve(total + total / 8);

    AVFormatContext* in = avformat_alloc_context();
    AVIOContext* inIo = memoryIo(false, &reader);
    in->pb = inIo;
    AVFormatContext* out = nullptr;
    AVIOContext* outIo = memoryIo(true, &flv);
    bool ok = avformat_open_input(&in, nullptr, av_find_input_format("mp4"), nullptr) >= 0 &&
              avformat_alloc_output_context2(&out, nullptr, "flv", nullptr) >= 0;
    if (ok) {
        out->pb = outIo;
        out->flags |= AVFMT_FLAG_CUSTOM_IO;
        AVDictionary* options = nullptr;
        // Filling in duration and file size afterwards would need seeking back in the output.
        av_dict_set(&options, "flvflags", "no_duration_filesize", 0);
        ok = copyStreams(in, out) && avformat_write_header(out, &options) >= 0 && copyPackets(in, out) &&
             av_write_trailer(out) >= 0;
        av_dict_free(&options);
        avio_flush(outIo);
    }
    // Closing leaves a caller's own AVIOContext alone, hence the separate freeIo calls. A failed
    // open has already set the pointer to null, which is accepted here.
    avformat_close_input(&in);
    avformat_free_context(out);
    freeIo(inIo);
    freeIo(outIo);
    return ok ? flv : QByteArray();
}
