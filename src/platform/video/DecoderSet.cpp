/*
 * Routes stream units to a video and an audio worker and spreads flush, drain and the like over
 * those that exist. A worker is made by its track's first configuration and lives until clear. The
 * last record of each track is kept here, so that a repeated header is not queued again.
 */
#include "platform/video/DecoderSet.h"

bool DecoderSet::accept(const ElementaryUnit& unit, quint32 generation) {
    const auto track = unit.isVideo() ? DecodeWorker::Track::Video : DecodeWorker::Track::Audio;
    if (unit.isConfig()) {
        configure(track, unit, generation);
        return true;
    }
    DecodeWorker* worker = slot(track).get();
    if (!worker)
        return false;
    worker->channel().push(DecoderCommand{DecoderCommand::Kind::Decode, unit, generation});
    return true;
}

void DecoderSet::configure(DecodeWorker::Track track, const ElementaryUnit& config, quint32 generation) {
    QByteArray& last = track == DecodeWorker::Track::Video ? m_videoConfig : m_audioConfig;
    const QByteArray record = config.payload();
    std::unique_ptr<DecodeWorker>& worker = slot(track);
    // Live streams repeat their sequence headers; an unchanged one keeps the decoder as it is.
    if (worker && record == last)
        return;
    // The record stays valid across a flush, because the channel keeps configurations it has not
    // handed over yet; a repeat can still be skipped afterwards.
    last = record;
    if (!worker) {
        worker = std::make_unique<DecodeWorker>(track, track == DecodeWorker::Track::Audio ? m_soundFormat()
                                                                                           : PcmFormat{});
        // A new worker starts at generation 0, so a Flush goes ahead of the configuration to give
        // its first frames the current number.
        DecoderCommand start{DecoderCommand::Kind::Flush, {}, generation};
        worker->channel().push(std::move(start));
    }
    worker->channel().push(DecoderCommand{DecoderCommand::Kind::Configure, config, generation});
}

std::vector<DecodeWorker*> DecoderSet::workers() const {
    std::vector<DecodeWorker*> all;
    if (m_video)
        all.push_back(m_video.get());
    if (m_audio)
        all.push_back(m_audio.get());
    return all;
}

void DecoderSet::flush(quint32 generation) {
    for (DecodeWorker* worker : workers())
        worker->channel().flush(generation);
}

void DecoderSet::drain() {
    // The 0 is not used: the worker marks the end of a drain with the generation of its last
    // flush.
    for (DecodeWorker* worker : workers())
        worker->channel().push(DecoderCommand{DecoderCommand::Kind::Drain, {}, 0});
}

void DecoderSet::settle() {
    for (DecodeWorker* worker : workers())
        worker->channel().waitSettled();
}

QString DecoderSet::failure() const {
    for (DecodeWorker* worker : workers()) {
        const QString text = worker->channel().failure();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

qint64 DecoderSet::copiedBytes() const {
    qint64 bytes = 0;
    for (DecodeWorker* worker : workers())
        bytes += worker->copiedBytes();
    return bytes;
}

std::optional<qint64> DecoderSet::dropToKeyFrame(qint64 after, qint64 target) {
    if (!m_video)
        return std::nullopt;
    const std::optional<qint64> key = m_video->channel().dropToKeyFrame(after, target);
    // Sound is cut only when video found its key frame, so both go on from the same time: with key
    // 2000, a sound sample at 1990 goes and one at 2000 stays.
    if (key && m_audio)
        m_audio->channel().dropBefore(*key);
    return key;
}

void DecoderSet::dropBefore(qint64 pts) {
    for (DecodeWorker* worker : workers())
        worker->channel().dropBefore(pts);
}

void DecoderSet::clear() {
    // Destroying a worker closes its channel and joins its thread, so this waits for a command
    // still being carried out.
    m_video.reset();
    m_audio.reset();
    m_videoConfig.clear();
    m_audioConfig.clear();
}
