#pragma once

#include "platform/video/AudioResampler.h"
#include "platform/video/AvPointers.h"
#include "platform/video/DecodeChannel.h"

#include <atomic>
#include <thread>

// Decodes one track (H.264 video or AAC sound) with libavcodec on a thread of its own, taking
// commands from its channel and putting pictures or sound blocks back into it.
class DecodeWorker {
public:
    enum class Track { Video, Audio };

    // Decoded pictures (or sound blocks) waiting to be presented, at most.
    static constexpr int kVideoOutput = 4;
    static constexpr int kAudioOutput = 32;
    // Samples in a row that do not decode before the track is given up.
    static constexpr int kMaxErrorRun = 25;
    // Samples taken without any frame coming out (more than any decoder's delay).
    static constexpr int kMaxSamplesWithoutFrame = 64;

    DecodeWorker(Track track, PcmFormat soundFormat);
    ~DecodeWorker();
    DecodeWorker(const DecodeWorker&) = delete;
    DecodeWorker& operator=(const DecodeWorker&) = delete;

    Track track() const { return m_track; }
    DecodeChannel& channel() { return m_channel; }
    // Threads libavcodec uses for a video track (frame threading).
    static int videoDecoderThreads();
    // Bytes of samples copied into the decoder's packets so far (the engine benchmark reads it).
    qint64 copiedBytes() const { return m_copiedBytes.load(std::memory_order_relaxed); }

private:
    void run();
    void handle(DecoderCommand& command);
    void configure(const ElementaryUnit& config);
    void decode(const ElementaryUnit& sample);
    void drain();
    void flush(quint32 generation);
    // Moves every frame the decoder has ready to the channel; false when the channel closed.
    bool receiveFrames();
    bool putFrame();
    void noteError(const char* what);

    const Track m_track;
    DecodeChannel m_channel;
    AudioResampler m_resampler;
    AvCodecContextPtr m_codec;
    AvPacketPtr m_packet;
    AvFramePtr m_frame;
    QByteArray m_config;
    quint32 m_generation = 0;
    bool m_needKey = true;
    bool m_stopped = false;
    int m_errorRun = 0;
    int m_samplesWithoutFrame = 0;
    std::atomic<qint64> m_copiedBytes{0};
    std::thread m_thread;
};
