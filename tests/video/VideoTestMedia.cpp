/*
 * Makes FLV files in memory, cuts them at tag borders and lists the pictures and sound packets a
 * demuxer finds in them. flv() gives the bytes and tags() walks them; the cutting and searching
 * functions walk them anew on each call, so a tag index fits only the bytes it was found in.
 * reference() reads through libavformat instead, which keeps its result independent of tags().
 */
#include "VideoTestMedia.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace videotest {

mediagen::Options options(int seconds, bool video, bool audio, QSize size, double keySeconds) {
    mediagen::Options o;
    o.seconds = seconds;
    o.video = video;
    o.audio = audio;
    o.width = size.width();
    o.height = size.height();
    o.fps = 25;
    o.fragmentSeconds = keySeconds;
    o.videoBitrateKbps = 150;
    o.audioBitrateKbps = 48;
    return o;
}

QByteArray flv(const mediagen::Options& o) {
    static QHash<QString, QByteArray> made;
    // The key holds the fields that options() takes from its caller; the frame rate and bitrates
    // it sets are constant.
    const QString key = QStringLiteral("%1/%2/%3/%4x%5/%6")
                            .arg(o.seconds)
                            .arg(o.video)
                            .arg(o.audio)
                            .arg(o.width)
                            .arg(o.height)
                            .arg(o.fragmentSeconds);
    if (!made.contains(key)) {
        av_log_set_level(AV_LOG_QUIET);
        QString error;
        const std::optional<QByteArray> file = mediagen::makeFlv(o, &error);
        if (!file)
            qFatal("mediagen: %s", qPrintable(error));
        made.insert(key, *file);
    }
    return made.value(key);
}

// Needs at least the 9 bytes of the file header, whose length field is read first.
QList<Tag> tags(const QByteArray& flv) {
    QList<Tag> list;
    const auto* p = reinterpret_cast<const uchar*>(flv.constData());
    // The header is followed by a 4-byte previous-tag size: a 9-byte header puts the first tag at
    // 13.
    qsizetype pos = qFromBigEndian<quint32>(p + 5) + 4;
    while (pos + 15 <= flv.size()) {
        Tag tag;
        tag.offset = pos;
        tag.type = p[pos] & 0x1F;
        const qsizetype body = (qsizetype(p[pos + 1]) << 16) | (p[pos + 2] << 8) | p[pos + 3];
        // The low 24 bits come first and the top byte last: 00 03 E8 00 is 1000 ms.
        tag.timestamp =
            ((qint64(p[pos + 4]) << 16) | (p[pos + 5] << 8) | p[pos + 6]) | (qint64(p[pos + 7]) << 24);
        tag.size = 11 + body + 4;
        // A tag cut short at the end is left out, so every listed tag lies wholly within the
        // bytes.
        if (tag.end() > flv.size())
            break;
        const uchar* data = p + pos + 11;
        // The second body byte is a packet type in AVC and AAC tags: video starting 17 01 is a key
        // picture, 17 00 a sequence header.
        if (tag.type == 9 && body > 1) {
            tag.sequenceHeader = data[1] == 0;
            tag.videoKey = (data[0] >> 4) == 1 && data[1] == 1;
        } else if (tag.type == 8 && body > 1) {
            tag.sequenceHeader = data[1] == 0;
        }
        list.append(tag);
        pos = tag.end();
    }
    return list;
}

// Everything before the first picture or sound tag, which a decoder needs ahead of a range cut
// from the middle.
QByteArray head(const QByteArray& flv) {
    const QList<Tag> all = tags(flv);
    qsizetype end = all.isEmpty() ? flv.size() : all.first().offset;
    for (const Tag& tag : all) {
        if (tag.type != 18 && !tag.sequenceHeader)
            break;
        end = tag.end();
    }
    return flv.left(end);
}

// Takes tags from up to but not including to; a to past the last tag means the end, so the
// all.size() of a failed search works as either bound.
QByteArray tagRange(const QByteArray& flv, qsizetype from, qsizetype to) {
    const QList<Tag> all = tags(flv);
    if (from >= to || from >= all.size())
        return {};
    const qsizetype start = all[from].offset;
    const qsizetype end = to >= all.size() ? all.last().end() : all[to].offset;
    return flv.mid(start, end - start);
}

qsizetype firstTagAt(const QByteArray& flv, qint64 ms) {
    const QList<Tag> all = tags(flv);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].timestamp >= ms && all[i].type != 18 && !all[i].sequenceHeader)
            return i;
    return all.size();
}

qsizetype firstKeyAt(const QByteArray& flv, qint64 ms) {
    const QList<Tag> all = tags(flv);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (all[i].videoKey && all[i].timestamp >= ms)
            return i;
    return all.size();
}

namespace {
struct MemoryInput {
    const QByteArray* bytes;
    qsizetype pos = 0;
};

int readMemory(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const qsizetype left = input->bytes->size() - input->pos;
    // End of input has to be AVERROR_EOF, as a custom read callback must not return 0 for it.
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(qMin<qsizetype>(left, size));
    memcpy(buffer, input->bytes->constData() + input->pos, n);
    input->pos += n;
    return n;
}
} // namespace

// Filters by presentation time, so fromMs can split pictures differently from firstTagAt(), which
// compares tag timestamps.
Reference reference(const QByteArray& flv, qint64 fromMs) {
    Reference result;
    MemoryInput input{&flv};
    constexpr int kBuffer = 65536;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kBuffer));
    AVIOContext* io = avio_alloc_context(buffer, kBuffer, 0, &input, readMemory, nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    // avformat_open_input frees the context itself when it fails.
    if (avformat_open_input(&format, nullptr, av_find_input_format("flv"), nullptr) == 0) {
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            AVPacket* packet = av_packet_alloc();
            while (av_read_frame(format, packet) >= 0) {
                const AVStream* stream = format->streams[packet->stream_index];
                const qint64 pts = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000});
                if (pts >= fromMs && stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                    result.videoPts.append(pts);
                    result.size = QSize(stream->codecpar->width, stream->codecpar->height);
                } else if (pts >= fromMs && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                    ++result.audioPackets;
                }
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
        avformat_close_input(&format);
    }
    // libavformat may have replaced the buffer, so the one to free is io's current one; closing
    // the format leaves a caller's io alone.
    av_freep(&io->buffer);
    avio_context_free(&io);
    // Packets come in decoding order, so times such as 0, 80, 40 become 0, 40, 80.
    std::sort(result.videoPts.begin(), result.videoPts.end());
    return result;
}

// The same seed gives the same bytes on each run, so a failure can be repeated.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

} // namespace videotest
