#pragma once

#include "platform/video/DecodeWorker.h"

#include <functional>
#include <memory>

// The decode workers of a stream, one per track, made when the track's first configuration arrives.
class DecoderSet {
public:
    // Asked once, when the sound track appears: the format its samples are converted to.
    using SoundFormatSource = std::function<PcmFormat()>;
    explicit DecoderSet(SoundFormatSource soundFormat) : m_soundFormat(std::move(soundFormat)) {}

    // Hands a configuration or a sample to its track's worker; false when a sample found no
    // configured track to take it.
    bool accept(const ElementaryUnit& unit, quint32 generation);
    DecodeWorker* video() const { return m_video.get(); }
    DecodeWorker* audio() const { return m_audio.get(); }
    // Every worker that exists, video first.
    std::vector<DecodeWorker*> workers() const;

    void flush(quint32 generation);
    void drain();
    // Waits until every worker has done what it can (headless presentation).
    void settle();
    // The first failure of a worker; empty while all is well.
    QString failure() const;
    // Bytes the workers that exist copied into their decoders' packets.
    qint64 copiedBytes() const;
    // Live catch-up: drops the queued samples before the last video key frame in (after, target] and
    // answers its time; sound samples before it go too.
    std::optional<qint64> dropToKeyFrame(qint64 after, qint64 target);
    void dropBefore(qint64 pts);
    void clear();

private:
    std::unique_ptr<DecodeWorker>& slot(DecodeWorker::Track track) {
        return track == DecodeWorker::Track::Video ? m_video : m_audio;
    }
    void configure(DecodeWorker::Track track, const ElementaryUnit& config, quint32 generation);

    SoundFormatSource m_soundFormat;
    std::unique_ptr<DecodeWorker> m_video;
    std::unique_ptr<DecodeWorker> m_audio;
    QByteArray m_videoConfig;
    QByteArray m_audioConfig;
};
