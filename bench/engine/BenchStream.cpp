/*
 * Makes the benchmark's input files on first use, keeps them in the temporary folder and reads
 * them back whole. The FLV is also demuxed in memory into packets for a bare decoder, while the
 * MP4 is split into its init piece and fragments. A file that cannot be made, written, read or
 * split ends the program, but a failed demux gives an empty or partial result.
 */
#include "BenchStream.h"

#include "MediaGen.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <functional>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace benchstream {

namespace {
mediagen::Options options() {
    mediagen::Options options;
    options.seconds = kSeconds;
    options.width = kWidth;
    options.height = kHeight;
    options.fps = kFps;
    options.audio = false;
    options.videoBitrateKbps = 2500;
    options.fragmentSeconds = 2.0;
    return options;
}

// The file `name` in the temporary folder, made by `make` when it is not there yet.
QString keptFile(const QString& name, const std::function<std::optional<QByteArray>(QString*)>& make) {
    const QString file = QDir::temp().filePath(name);
    if (QFile::exists(file))
        return file;
    av_log_set_level(AV_LOG_QUIET);
    QString error;
    const std::optional<QByteArray> bytes = make(&error);
    if (!bytes)
        qFatal("mediagen: %s", qPrintable(error));
    // Written under another name and renamed once complete, so that an interrupted run leaves no
    // short file for the exists check to accept.
    QFile out(file + QStringLiteral(".part"));
    if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size())
        qFatal("cannot write %s", qPrintable(out.fileName()));
    out.close();
    QFile::rename(out.fileName(), file);
    return file;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    return file.readAll();
}

// Only size and length are in the name (1280x720-60s): after a change to the frame rate, bitrate
// or fragment length, the kept files must be deleted by hand.
QString baseName() {
    return QStringLiteral("merovantv-bench-engine-%1x%2-%3s").arg(kWidth).arg(kHeight).arg(kSeconds);
}
} // namespace

QString path() {
    return keptFile(baseName() + QStringLiteral(".flv"),
                    [](QString* error) { return mediagen::makeFlv(options(), error); });
}

QByteArray bytes() {
    return readAll(path());
}

QList<QByteArray> mp4Pieces() {
    const QString file = keptFile(baseName() + QStringLiteral(".mp4"), [](QString* error) {
        return mediagen::makeFragmentedMp4File(options(), error);
    });
    QString error;
    const std::optional<mediagen::FragmentedMp4> mp4 = mediagen::splitAtMoof(readAll(file), &error);
    if (!mp4)
        qFatal("%s: %s", qPrintable(file), qPrintable(error));
    return QList<QByteArray>{mp4->init} + mp4->fragments;
}

namespace {
struct Reader {
    const QByteArray* bytes;
    qsizetype pos = 0;
    static int read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<Reader*>(opaque);
        // With 100000 bytes and requests of 65536, the calls answer 65536, then 34464, then end of
        // file.
        const int n = int(qMin<qsizetype>(size, self->bytes->size() - self->pos));
        if (n <= 0)
            return AVERROR_EOF;
        std::memcpy(buffer, self->bytes->constData() + self->pos, size_t(n));
        self->pos += n;
        return n;
    }
};
} // namespace

Packets videoPackets(const QByteArray& flv) {
    Packets result;
    Reader reader{&flv};
    constexpr int kBuffer = 1 << 16;
    // The context keeps a pointer to the local reader, which borrows flv, so both must outlive it.
    // Without a seek callback the input is read forwards only.
    AVIOContext* io = avio_alloc_context(static_cast<uint8_t*>(av_malloc(kBuffer)), kBuffer, 0, &reader,
                                         &Reader::read, nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    // A failed open frees the format context itself, so only the successful branch closes it.
    if (avformat_open_input(&format, nullptr, av_find_input_format("flv"), nullptr) == 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            const int video = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (video >= 0) {
                const AVCodecParameters* parameters = format->streams[video]->codecpar;
                // A deep copy, as the parameters go away with the format context.
                result.extradata = QByteArray(reinterpret_cast<const char*>(parameters->extradata),
                                              parameters->extradata_size);
                for (;;) {
                    AvPacketPtr packet(av_packet_alloc());
                    if (av_read_frame(format, packet.get()) < 0)
                        break;
                    if (packet->stream_index == video)
                        result.packets.push_back(std::move(packet));
                }
            }
        }
        avformat_close_input(&format);
    }
    // Closing the input leaves a caller's I/O context alone. Its buffer is freed through the field
    // because libavformat may have replaced the one allocated above.
    av_freep(&io->buffer);
    avio_context_free(&io);
    return result;
}

} // namespace benchstream
