#pragma once

#include "platform/video/PcmFormat.h"

#include <QByteArray>

struct AVFrame;
struct SwrContext;

// Converts decoded sound frames (any layout, rate and sample format) to the engine's output format
// with libswresample; it sets itself up again when the input changes.
class AudioResampler {
public:
    explicit AudioResampler(PcmFormat output) : m_output(output) {}
    ~AudioResampler();
    AudioResampler(const AudioResampler&) = delete;
    AudioResampler& operator=(const AudioResampler&) = delete;

    // Appends the converted samples of `frame` to `pcm`; false when the frame cannot be converted.
    bool convert(const AVFrame* frame, QByteArray& pcm);
    // Forgets samples held back from earlier frames (after a flush).
    void reset();
    const PcmFormat& output() const { return m_output; }

private:
    bool setUp(const AVFrame* frame);

    PcmFormat m_output;
    SwrContext* m_context = nullptr;
    int m_inRate = 0;
    int m_inFormat = -1;
    int m_inChannels = 0;
};
