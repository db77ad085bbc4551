#pragma once

#include "platform/video/PcmFormat.h"

#include <QByteArray>
#include <deque>
#include <memory>
#include <optional>

class QAudioSink;
class QIODevice;

// The default sound output through QAudioSink in push mode. It keeps track of which media time each
// written byte belongs to, so that the engine's clock can follow what is being heard.
class AudioOutput {
public:
    // Nothing when there is no sound device or it does not start (a build server): the engine then
    // runs on the monotonic clock.
    static std::unique_ptr<AudioOutput> open();
    ~AudioOutput();

    const PcmFormat& format() const { return m_format; }
    // Bytes the device takes now without blocking.
    qsizetype room() const;
    // Writes what fits of `pcm` from `offset` on, whose first byte is media time ptsMs; answers how
    // many bytes were taken.
    qsizetype write(const QByteArray& pcm, qsizetype offset, qint64 ptsMs);
    // The media time being heard; nothing while nothing written is playing.
    std::optional<qint64> playingPosition() const;
    // Everything written has been played.
    bool finished() const;
    void setVolume(double volume);
    void suspend();
    void resume();
    // Drops what is written but not played yet.
    void discard();

private:
    struct Chunk {
        qint64 firstByte;
        qint64 ptsMs;
    };
    AudioOutput() = default;
    qint64 playedBytes() const;
    bool start();

    PcmFormat m_format;
    std::unique_ptr<QAudioSink> m_sink;
    QIODevice* m_device = nullptr;
    qint64 m_written = 0;
    // The last position the device reported, and when it changed (monotonic clock).
    static constexpr qint64 kMaxExtrapolationMs = 200;
    mutable qint64 m_reportedUs = -1;
    mutable qint64 m_reportedAtMs = 0;
    mutable std::deque<Chunk> m_chunks;
};
