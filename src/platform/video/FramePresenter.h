#pragma once

#include "platform/video/DecoderSet.h"

#include <functional>

class AudioOutput;

// Takes from the decode workers what is due at the playhead: the picture to show (handed on to the
// surface through `show`) and the sound to play (written to the sound device, or simply passed when
// there is none). It notes when a worker's drain has come through.
class FramePresenter {
public:
    using Show = std::function<void(const VideoFrame&)>;
    explicit FramePresenter(Show show) : m_show(std::move(show)) {}

    // Items of another generation are thrown away.
    void setGeneration(quint32 generation);
    // Items before this media time are thrown away (a live catch-up skipped them).
    void setDiscardBefore(qint64 mediaMs) { m_discardBefore = mediaMs; }
    void setSound(AudioOutput* sound) { m_sound = sound; }
    // The drains asked of these workers have not come through yet.
    void expectDrain(const DecoderSet& decoders);
    bool drained() const { return m_videoDrained && m_audioDrained; }

    // Shows the pictures due at the playhead and plays the sound. In exact mode every picture is
    // shown; otherwise a late picture is skipped when the next one is due too.
    void present(const DecoderSet& decoders, qint64 playhead, bool exact);
    // Keeps the workers' output moving while nothing plays: drops stale items, notes drains.
    void sweep(const DecoderSet& decoders);

    qint64 picturesShown() const { return m_shown; }
    qint64 picturesSkipped() const { return m_skipped; }
    qint64 soundBlocksPlayed() const { return m_soundBlocks; }

private:
    // Pops items that will never be presented and drain markers; answers the next item to present.
    std::optional<DecodedItem> nextItem(DecodeChannel& channel, bool& drainedFlag);
    void presentPictures(DecodeChannel& channel, qint64 playhead, bool exact);
    void playSound(DecodeChannel& channel, qint64 playhead);
    void writeSound(DecodeChannel& channel);

    Show m_show;
    AudioOutput* m_sound = nullptr;
    quint32 m_generation = 0;
    qint64 m_discardBefore = std::numeric_limits<qint64>::min();
    qint64 m_lastShown = std::numeric_limits<qint64>::min();
    bool m_videoDrained = true;
    bool m_audioDrained = true;
    qint64 m_shown = 0;
    qint64 m_skipped = 0;
    qint64 m_soundBlocks = 0;
    // The sound block being written to the device, and how much of it is written.
    std::optional<DecodedItem> m_writing;
    qsizetype m_writtenOfBlock = 0;
};
