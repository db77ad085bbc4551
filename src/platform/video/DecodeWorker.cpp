/*
 * Runs one libavcodec decoder on its own thread: run takes commands from the channel in order,
 * handle dispatches them, and decode sends a sample and then collects the frames that are ready
 * through receiveFrames and putFrame. Apart from the channel and the atomic byte counter, the
 * decoding state is touched by this thread alone once it runs, so it needs no lock. Errors are
 * counted and reported through the channel; the thread goes on until the channel closes.
 */
#include "platform/video/DecodeWorker.h"

#include <QThread>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
}

DecodeWorker::DecodeWorker(Track track, PcmFormat soundFormat)
    : m_track(track), m_channel(track == Track::Video ? kVideoOutput : kAudioOutput),
      m_resampler(soundFormat), m_packet(av_packet_alloc()), m_frame(av_frame_alloc()) {
    // Started in the body, when the other members are ready, as run uses them at once.
    m_thread = std::thread([this] { run(); });
}

DecodeWorker::~DecodeWorker() {
    // Closing comes first because it wakes a worker waiting in take or put; otherwise join could
    // wait for ever.
    m_channel.close();
    m_thread.join();
}

int DecodeWorker::videoDecoderThreads() {
    // Two frame threads: headroom over one, while more of them cost CPU time and memory (each holds
    // its own pictures) that 720p does not need (see bench/engine).
    return qBound(1, QThread::idealThreadCount(), 2);
}

void DecodeWorker::run() {
    DecoderCommand command;
    while (!m_stopped && m_channel.take(command))
        handle(command);
}

void DecodeWorker::handle(DecoderCommand& command) {
    switch (command.kind) {
    case DecoderCommand::Kind::Configure:
        configure(command.unit);
        break;
    case DecoderCommand::Kind::Decode:
        decode(command.unit);
        break;
    case DecoderCommand::Kind::Drain:
        drain();
        break;
    case DecoderCommand::Kind::Flush:
        flush(command.generation);
        break;
    }
}

void DecodeWorker::configure(const ElementaryUnit& config) {
    const QByteArray record = config.payload();
    // Both tests are needed: after a failed open the record is stored but m_codec is null, so the
    // same record is tried again.
    if (m_codec && record == m_config)
        return;
    m_codec.reset();
    m_config = record;
    m_needKey = true;
    m_errorRun = 0;
    const AVCodec* codec = avcodec_find_decoder(m_track == Track::Video ? AV_CODEC_ID_H264 : AV_CODEC_ID_AAC);
    AvCodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context) {
        m_channel.fail(QStringLiteral("no decoder for the stream's codec"));
        return;
    }
    // The context frees extradata itself, so it must come from FFmpeg's allocator; the zeroed
    // padding is there because bitstream readers may read past the end.
    context->extradata = static_cast<uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!context->extradata) {
        m_channel.fail(QStringLiteral("out of memory"));
        return;
    }
    std::memcpy(context->extradata, record.constData(), record.size());
    context->extradata_size = int(record.size());
    // Packet times are in milliseconds, hence 1/1000. The thread settings below take effect only
    // if set before avcodec_open2.
    context->pkt_timebase = AVRational{1, 1000};
    if (m_track == Track::Video) {
        context->thread_count = videoDecoderThreads();
        context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    const int rc = avcodec_open2(context.get(), codec, nullptr);
    if (rc < 0) {
        m_channel.fail(QStringLiteral("the %1 sequence header does not configure a decoder")
                           .arg(m_track == Track::Video ? QStringLiteral("video") : QStringLiteral("audio")));
        return;
    }
    m_codec = std::move(context);
    m_resampler.reset();
    m_samplesWithoutFrame = 0;
}

void DecodeWorker::decode(const ElementaryUnit& sample) {
    // After a flush, a drain or a new configuration, samples are passed over until a key frame,
    // since those between may refer to pictures the decoder does not have.
    if (!m_codec || (m_needKey && !sample.key))
        return;
    m_needKey = false;
    if (av_new_packet(m_packet.get(), int(sample.size())) < 0) {
        noteError("out of memory");
        return;
    }
    std::memcpy(m_packet->data, sample.data(), sample.size());
    m_copiedBytes.fetch_add(sample.size(), std::memory_order_relaxed);
    m_packet->pts = sample.pts;
    m_packet->dts = sample.dts;
    if (sample.key)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    int rc = avcodec_send_packet(m_codec.get(), m_packet.get());
    if (rc == AVERROR(EAGAIN)) {
        // The decoder wants its frames taken first.
        if (!receiveFrames())
            return;
        rc = avcodec_send_packet(m_codec.get(), m_packet.get());
    }
    av_packet_unref(m_packet.get());
    if (rc < 0) {
        noteError("a sample does not decode");
        return;
    }
    // A decoder that takes sample after sample and gives nothing back (broken parameter sets, for
    // instance) fails the track as well.
    if (++m_samplesWithoutFrame > kMaxSamplesWithoutFrame)
        m_channel.fail(QStringLiteral("the samples do not decode"));
    receiveFrames();
}

bool DecodeWorker::receiveFrames() {
    for (;;) {
        const int rc = avcodec_receive_frame(m_codec.get(), m_frame.get());
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0) {
            // True says only that the channel is open: a decoding error is counted and the worker
            // carries on.
            noteError("a sample does not decode");
            return true;
        }
        // A frame clears both counts, so only an unbroken run fails the track: 24 errors, a frame,
        // then 24 more errors do not.
        m_errorRun = 0;
        m_samplesWithoutFrame = 0;
        if (!putFrame())
            return false;
    }
}

bool DecodeWorker::putFrame() {
    DecodedItem item;
    item.generation = m_generation;
    const int64_t pts = m_frame->pts != AV_NOPTS_VALUE ? m_frame->pts : m_frame->best_effort_timestamp;
    item.pts = pts != AV_NOPTS_VALUE ? pts : 0;
    if (m_track == Track::Video) {
        item.kind = DecodedItem::Kind::Picture;
        AvFramePtr picture(av_frame_alloc());
        // Moves the buffers over without copying the picture and leaves m_frame blank for the next
        // receive.
        av_frame_move_ref(picture.get(), m_frame.get());
        item.picture = VideoFrame(std::move(picture), item.pts);
    } else {
        item.kind = DecodedItem::Kind::Sound;
        const bool converted = m_resampler.convert(m_frame.get(), item.pcm);
        av_frame_unref(m_frame.get());
        if (!converted || item.pcm.isEmpty())
            return true;
        const PcmFormat& format = m_resampler.output();
        // Whole milliseconds, rounded down: at 4 bytes per frame and 48000 Hz, 4096 bytes are 1024
        // frames, or 21 ms.
        item.duration = item.pcm.size() / format.bytesPerFrame() * 1000 / format.sampleRate;
    }
    if (!m_channel.put(std::move(item))) {
        m_stopped = true;
        return false;
    }
    return true;
}

void DecodeWorker::drain() {
    if (m_codec) {
        // A null packet puts the decoder in draining mode, where receiveFrames gets the delayed
        // frames until AVERROR_EOF.
        avcodec_send_packet(m_codec.get(), nullptr);
        if (!receiveFrames())
            return;
        // The decoder takes data again after a flush; it has to start from a key frame then.
        avcodec_flush_buffers(m_codec.get());
        m_needKey = true;
    }
    // The marker is put out even without a decoder, so a drain is answered on a track that failed
    // to open.
    DecodedItem marker;
    marker.kind = DecodedItem::Kind::Drained;
    marker.generation = m_generation;
    if (!m_channel.put(std::move(marker)))
        m_stopped = true;
}

void DecodeWorker::flush(quint32 generation) {
    m_generation = generation;
    if (m_codec)
        avcodec_flush_buffers(m_codec.get());
    m_resampler.reset();
    m_needKey = true;
    m_errorRun = 0;
}

void DecodeWorker::noteError(const char* what) {
    if (++m_errorRun >= kMaxErrorRun)
        m_channel.fail(QString::fromLatin1(what));
}
