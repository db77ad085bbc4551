/*
 * Produces one encoded track by pulling raw frames from a filter source, encoding them and passing
 * the packets to a muxer that the caller shares between tracks. The muxer must be open before
 * open() is called here, because its container decides on global headers, and its header must be
 * written before the first step(). A caller repeats step() until done(), and can compare
 * nextTime() between tracks to choose which one moves next. The frame and packet are allocated
 * once and reused for the whole track.
 */
#include "StreamEncoder.h"

#include "AvError.h"
#include "MemoryMuxer.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace mediagen {

StreamEncoder::~StreamEncoder() {
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&encoder_);
}

bool StreamEncoder::openVideoEncoder(const Options& options, bool globalHeader, QString* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        *error = QStringLiteral("libx264: encoder not available");
        return false;
    }
    encoder_ = avcodec_alloc_context3(codec);
    encoder_->width = options.width;
    encoder_->height = options.height;
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder_->time_base = AVRational{1, options.fps};
    encoder_->framerate = AVRational{options.fps, 1};
    encoder_->bit_rate = static_cast<int64_t>(options.videoBitrateKbps) * 1000;
    // Key frame distance in frames: 2.0 s at 25 fps gives 50, so frames 0, 50, 100 and so on start
    // a fragment. The minimum of 1 keeps the modulo in step() from dividing by zero.
    keyInterval_ = qMax(1, static_cast<int>(std::lround(options.fragmentSeconds * options.fps)));
    encoder_->gop_size = keyInterval_;
    encoder_->keyint_min = keyInterval_;
    if (globalHeader)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // B-frames stay on (veryfast keeps them), so the media carries composition offsets.
    av_opt_set(encoder_->priv_data, "preset", "veryfast", 0);
    // Without scene cut detection x264 adds no key frames of its own between the planned ones.
    av_opt_set(encoder_->priv_data, "x264-params", "scenecut=0", 0);
    av_opt_set(encoder_->priv_data, "forced-idr", "1", 0);
    return true;
}

bool StreamEncoder::openAudioEncoder(const Options& options, bool globalHeader, QString* error) {
    const AVCodec* codec = avcodec_find_encoder_by_name("aac");
    if (!codec) {
        *error = QStringLiteral("aac: encoder not available");
        return false;
    }
    encoder_ = avcodec_alloc_context3(codec);
    encoder_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder_->sample_rate = options.sampleRate;
    av_channel_layout_default(&encoder_->ch_layout, options.channels);
    encoder_->time_base = AVRational{1, options.sampleRate};
    encoder_->bit_rate = static_cast<int64_t>(options.audioBitrateKbps) * 1000;
    if (globalHeader)
        encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return true;
}

bool StreamEncoder::open(Kind kind, const Options& options, MemoryMuxer& muxer, QString* error) {
    kind_ = kind;
    const bool opened = kind == Kind::Video ? openVideoEncoder(options, muxer.needsGlobalHeader(), error)
                                            : openAudioEncoder(options, muxer.needsGlobalHeader(), error);
    if (!opened)
        return false;
    const int rc = avcodec_open2(encoder_, encoder_->codec, nullptr);
    if (rc < 0) {
        *error = avErrorText(encoder_->codec->name, rc);
        return false;
    }
    // The source opens after the encoder because the AAC encoder's frame_size is known only once
    // avcodec_open2 has run.
    const bool sourceOpen = kind == Kind::Video ? source_.openVideo(options, error)
                                                : source_.openAudio(options, encoder_->frame_size, error);
    if (!sourceOpen)
        return false;
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    stream_ = muxer.addStream(encoder_, error);
    return frame_ && packet_ && stream_;
}

double StreamEncoder::nextTime() const {
    return nextPts_ * av_q2d(encoder_->time_base);
}

// One frame may yield no packet or several, so the loop drains the encoder until it asks for more
// input (EAGAIN). A null frame starts the final flush, which ends with AVERROR_EOF; both codes
// count as success.
bool StreamEncoder::encode(AVFrame* frame, MemoryMuxer& muxer, QString* error) {
    int rc = avcodec_send_frame(encoder_, frame);
    if (rc < 0) {
        *error = avErrorText("encoding", rc);
        return false;
    }
    while ((rc = avcodec_receive_packet(encoder_, packet_)) >= 0) {
        if (!muxer.write(packet_, encoder_, stream_, error))
            return false;
    }
    if (rc != AVERROR(EAGAIN) && rc != AVERROR_EOF) {
        *error = avErrorText("encoding", rc);
        return false;
    }
    return true;
}

bool StreamEncoder::step(MemoryMuxer& muxer, QString* error) {
    // A false pull means either the end of the source or a failure, and only the error text tells
    // them apart, so the caller must pass in an empty string. At the end, the null frame flushes
    // the packets still held back.
    if (!source_.pull(frame_, error)) {
        done_ = true;
        return error->isEmpty() && encode(nullptr, muxer, error);
    }
    frame_->pts = av_rescale_q(frame_->pts, source_.timeBase(), encoder_->time_base);
    if (kind_ == Kind::Video) {
        // Every fragment starts with an IDR frame.
        frame_->pict_type = framesEncoded_ % keyInterval_ == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        // The video time base is 1/fps, so one frame lasts one tick; audio counts in samples.
        // After pts 24 at 25 fps, nextTime() gives 1.0.
        nextPts_ = frame_->pts + 1;
    } else {
        nextPts_ = frame_->pts + frame_->nb_samples;
    }
    ++framesEncoded_;
    const bool encoded = encode(frame_, muxer, error);
    av_frame_unref(frame_);
    return encoded;
}

} // namespace mediagen
