/*
 * Runs a byte array through FFmpeg's demuxer and decoders, counting packets and frames and
 * gathering what goes wrong. MediaProbe::read installs the log callback, wraps the bytes in an I/O
 * context of its own, opens one decoder per audio or video stream, and lets readPackets push each
 * packet through decodeAll. Errors arrive by two ways into the same list: return codes checked
 * here and lines FFmpeg logs. The callback and its target are process-wide, so two reads must not
 * overlap.
 */
#include "MediaProbe.h"

#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace {

// Points into the probe of the read under way and is null between reads. The mutex guards it
// because FFmpeg may log from its own decoding threads.
QStringList* collectedErrors = nullptr;
std::mutex collectedMutex;

void collectLog(void* avcl, int level, const char* format, va_list args) {
    // FFmpeg's levels grow as they get less severe, so this drops warnings and chatter and keeps
    // errors, fatal errors and panics.
    if (level > AV_LOG_ERROR)
        return;
    char line[1024];
    int prefix = 1;
    av_log_format_line(avcl, level, format, args, line, sizeof line, &prefix);
    std::lock_guard lock(collectedMutex);
    if (collectedErrors)
        collectedErrors->append(QString::fromUtf8(line).trimmed());
}

struct MemoryReader {
    const QByteArray* bytes;
    qint64 pos = 0;

    // Hands out at most size bytes per call and must answer the end with AVERROR_EOF, not 0. With
    // a 32768-byte buffer, 40000 bytes go out as 32768, then 7232, then the end.
    static int read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<MemoryReader*>(opaque);
        const qint64 left = self->bytes->size() - self->pos;
        if (left <= 0)
            return AVERROR_EOF;
        const int n = int(qMin<qint64>(left, size));
        std::memcpy(buffer, self->bytes->constData() + self->pos, n);
        self->pos += n;
        return n;
    }
};

// Found by stream index. A null decoder marks a stream that is neither audio nor video or whose
// decoder did not open; its packets are skipped.
struct Track {
    AVCodecContext* decoder = nullptr;
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    int64_t lastDts = AV_NOPTS_VALUE;
};

// A null packet starts the final drain, after which the decoder takes no more packets. One packet
// may yield no frame or several, hence the loop.
void decodeAll(AVCodecContext* decoder, AVPacket* packet, AVFrame* frame, MediaProbe& probe) {
    int rc = avcodec_send_packet(decoder, packet);
    if (rc < 0 && rc != AVERROR_EOF) {
        probe.errors.append(QStringLiteral("send_packet failed: %1").arg(rc));
        return;
    }
    while ((rc = avcodec_receive_frame(decoder, frame)) >= 0) {
        if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
            ++probe.videoFrames;
            probe.width = frame->width;
            probe.height = frame->height;
        } else {
            ++probe.audioFrames;
            probe.sampleRate = frame->sample_rate;
            probe.channels = frame->ch_layout.nb_channels;
        }
        av_frame_unref(frame);
    }
    // EAGAIN means the decoder wants another packet and EOF that it is drained; both are the
    // normal ways out of the loop.
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        probe.errors.append(QStringLiteral("receive_frame failed: %1").arg(rc));
}

void readPackets(AVFormatContext* format, QList<Track>& tracks, MediaProbe& probe) {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int rc;
    while ((rc = av_read_frame(format, packet)) >= 0) {
        Track& track = tracks[packet->stream_index];
        if (track.decoder) {
            const AVRational tb = format->streams[packet->stream_index]->time_base;
            // Turns stream ticks into milliseconds: a dts of 180000 at 1/90000 becomes 2000.
            const qint64 ms = av_rescale_q(packet->dts, tb, AVRational{1, 1000});
            // Compared within one track and in its own ticks. Equal timestamps pass; only a step
            // back clears the flag.
            if (track.lastDts != AV_NOPTS_VALUE && packet->dts < track.lastDts)
                probe.timestampsNonDecreasing = false;
            track.lastDts = packet->dts;
            if (track.type == AVMEDIA_TYPE_VIDEO) {
                ++probe.videoPackets;
                probe.lastVideoMs = ms;
            } else {
                ++probe.audioPackets;
                probe.lastAudioMs = ms;
            }
            decodeAll(track.decoder, packet, frame, probe);
        }
        av_packet_unref(packet);
    }
    if (rc != AVERROR_EOF)
        probe.errors.append(QStringLiteral("read_frame failed: %1").arg(rc));
    // Decoders hold frames back, for reordering for instance, so without this drain the last ones
    // would be missing from the counts.
    for (Track& track : tracks)
        if (track.decoder)
            decodeAll(track.decoder, nullptr, frame, probe);
    av_frame_free(&frame);
    av_packet_free(&packet);
}

QList<Track> openDecoders(AVFormatContext* format, MediaProbe& probe) {
    // One slot per stream, skipped ones included, so that packet->stream_index can be used
    // directly as the index.
    QList<Track> tracks(format->nb_streams);
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* parameters = format->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            continue;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (!codec) {
            probe.errors.append(QStringLiteral("no decoder for stream %1").arg(i));
            continue;
        }
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, parameters);
        // Asks the decoder to check more strictly and to fail on what it finds, where it would
        // otherwise conceal damage and still return a frame.
        decoder->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_EXPLODE;
        if (avcodec_open2(decoder, codec, nullptr) < 0) {
            probe.errors.append(QStringLiteral("cannot open decoder for stream %1").arg(i));
            avcodec_free_context(&decoder);
            continue;
        }
        tracks[i] = Track{decoder, parameters->codec_type, AV_NOPTS_VALUE};
    }
    return tracks;
}

} // namespace

MediaProbe MediaProbe::read(const QByteArray& bytes, const char* formatName) {
    MediaProbe probe;
    {
        // The block releases the lock before FFmpeg is called: collectLog takes the same
        // non-recursive mutex and would deadlock if an error were logged while it was held.
        std::lock_guard lock(collectedMutex);
        collectedErrors = &probe.errors;
    }
    av_log_set_callback(collectLog);
    MemoryReader reader{&bytes};
    constexpr int bufferSize = 32 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(bufferSize));
    AVIOContext* io =
        avio_alloc_context(buffer, bufferSize, 0, &reader, &MemoryReader::read, nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    const AVInputFormat* input = formatName ? av_find_input_format(formatName) : nullptr;
    // On failure FFmpeg frees the context and sets format to null, which the close below accepts.
    if (avformat_open_input(&format, nullptr, input, nullptr) < 0) {
        probe.errors.append(QStringLiteral("cannot open input"));
    } else {
        probe.formatName = QString::fromUtf8(format->iformat->name);
        // Packets read ahead for the stream information come back from av_read_frame.
        if (avformat_find_stream_info(format, nullptr) < 0) {
            probe.errors.append(QStringLiteral("no stream information"));
        } else {
            QList<Track> tracks = openDecoders(format, probe);
            readPackets(format, tracks, probe);
            for (Track& track : tracks)
                avcodec_free_context(&track.decoder);
        }
    }
    avformat_close_input(&format);
    // Closing the input leaves a caller's own I/O context alone, so it is freed here. The buffer
    // is reached through io because FFmpeg may have replaced the one allocated above.
    av_freep(&io->buffer);
    avio_context_free(&io);
    av_log_set_callback(av_log_default_callback);
    std::lock_guard lock(collectedMutex);
    // Cleared before returning, since it points into a local object.
    collectedErrors = nullptr;
    return probe;
}
