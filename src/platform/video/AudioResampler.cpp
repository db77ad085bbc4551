/*
 * Turns each decoded frame into interleaved 16-bit samples at the output rate and appends them to
 * the caller's buffer. convert() has setUp() build the libswresample context on the first frame
 * and again when rate, sample format or channel count differs; otherwise the context is kept, with
 * the samples it holds back between frames.
 */
#include "platform/video/AudioResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
}

AudioResampler::~AudioResampler() {
    swr_free(&m_context);
}

void AudioResampler::reset() {
    // swr_free() also nulls the pointer, so the next convert() builds a new context.
    swr_free(&m_context);
    m_inRate = 0;
    m_inFormat = -1;
    m_inChannels = 0;
}

bool AudioResampler::setUp(const AVFrame* frame) {
    if (m_context && frame->sample_rate == m_inRate && frame->format == m_inFormat &&
        frame->ch_layout.nb_channels == m_inChannels)
        return true;
    swr_free(&m_context);
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, m_output.channels);
    AVChannelLayout inLayout{};
    // A frame may give only a channel count; the default layout for that count then stands in.
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC ||
        av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
        av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels);
    const int rc =
        swr_alloc_set_opts2(&m_context, &outLayout, AV_SAMPLE_FMT_S16, m_output.sampleRate, &inLayout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (rc < 0 || swr_init(m_context) < 0) {
        // With no context left, the next frame tries the set-up again.
        swr_free(&m_context);
        return false;
    }
    m_inRate = frame->sample_rate;
    m_inFormat = frame->format;
    m_inChannels = frame->ch_layout.nb_channels;
    return true;
}

bool AudioResampler::convert(const AVFrame* frame, QByteArray& pcm) {
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0)
        return false;
    if (!setUp(frame))
        return false;
    // An upper bound that includes samples held back earlier, so the buffer is grown to it and
    // then trimmed. With 4-byte frames, a bound of 1100 adds 4400 bytes, and 1024 converted
    // samples keep 4096.
    const int capacity = swr_get_out_samples(m_context, frame->nb_samples);
    if (capacity < 0)
        return false;
    const qsizetype start = pcm.size();
    pcm.resize(start + qsizetype(capacity) * m_output.bytesPerFrame());
    auto* out = reinterpret_cast<uint8_t*>(pcm.data() + start);
    const int converted = swr_convert(m_context, &out, capacity,
                                      const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (converted < 0) {
        // On failure the caller's earlier samples remain as they were.
        pcm.resize(start);
        return false;
    }
    pcm.resize(start + qsizetype(converted) * m_output.bytesPerFrame());
    return true;
}
