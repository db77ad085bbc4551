/*
 * Moves decoded items from the worker channels to the screen and the sound device. Both present
 * and sweep go through nextItem, which clears unwanted items off the head of a channel but leaves
 * the one it answers queued, so the caller must pop it to consume it. With a sound device, blocks
 * are written as fast as the device takes them, whatever the playhead; without one they are only
 * counted once due.
 */
#include "platform/video/FramePresenter.h"

#include "platform/video/AudioOutput.h"

void FramePresenter::setGeneration(quint32 generation) {
    m_generation = generation;
    m_discardBefore = std::numeric_limits<qint64>::min();
    m_lastShown = std::numeric_limits<qint64>::min();
    // No drain is awaited until expectDrain is called, so drained() answers true after a change of
    // generation.
    m_videoDrained = m_audioDrained = true;
    m_writing.reset();
    m_writtenOfBlock = 0;
}

void FramePresenter::expectDrain(const DecoderSet& decoders) {
    // A missing worker sends no marker, so its side counts as drained at once.
    m_videoDrained = decoders.video() == nullptr;
    m_audioDrained = decoders.audio() == nullptr;
}

std::optional<DecodedItem> FramePresenter::nextItem(DecodeChannel& channel, bool& drainedFlag) {
    for (;;) {
        std::optional<DecodedItem> item = channel.peek();
        if (!item)
            return std::nullopt;
        // Checked before the marker test, so that a drain of an older generation cannot set the
        // flag.
        if (item->generation != m_generation) {
            channel.pop();
            continue;
        }
        if (item->kind == DecodedItem::Kind::Drained) {
            drainedFlag = true;
            channel.pop();
            continue;
        }
        if (item->pts < m_discardBefore) {
            if (item->kind == DecodedItem::Kind::Picture)
                ++m_skipped;
            channel.pop();
            continue;
        }
        return item;
    }
}

void FramePresenter::sweep(const DecoderSet& decoders) {
    // Only markers and stale items go; what is due waits for the playhead.
    if (DecodeWorker* video = decoders.video())
        nextItem(video->channel(), m_videoDrained);
    if (DecodeWorker* audio = decoders.audio())
        nextItem(audio->channel(), m_audioDrained);
}

void FramePresenter::present(const DecoderSet& decoders, qint64 playhead, bool exact) {
    if (DecodeWorker* video = decoders.video())
        presentPictures(video->channel(), playhead, exact);
    if (DecodeWorker* audio = decoders.audio()) {
        if (m_sound)
            writeSound(audio->channel());
        else
            playSound(audio->channel(), playhead);
    }
}

void FramePresenter::presentPictures(DecodeChannel& channel, qint64 playhead, bool exact) {
    for (;;) {
        std::optional<DecodedItem> item = nextItem(channel, m_videoDrained);
        if (!item || item->pts > playhead)
            return;
        channel.pop();
        if (item->pts < m_lastShown) {
            // Out of order (a damaged stream): going back in time is worse than skipping it.
            ++m_skipped;
            continue;
        }
        if (!exact) {
            // With the playhead at 100 and pictures at 40, 80 and 120, 40 is skipped because 80 is
            // due too, and 80 is shown because 120 is not.
            const std::optional<DecodedItem> next = nextItem(channel, m_videoDrained);
            if (next && next->pts <= playhead) {
                ++m_skipped;
                continue;
            }
        }
        ++m_shown;
        m_lastShown = item->pts;
        m_show(item->picture);
    }
}

void FramePresenter::playSound(DecodeChannel& channel, qint64 playhead) {
    for (;;) {
        std::optional<DecodedItem> item = nextItem(channel, m_audioDrained);
        if (!item || item->pts > playhead)
            return;
        channel.pop();
        ++m_soundBlocks;
    }
}

void FramePresenter::writeSound(DecodeChannel& channel) {
    for (;;) {
        if (!m_writing) {
            // Once popped, the block lives only in m_writing, and a later discard time no longer
            // touches it.
            m_writing = nextItem(channel, m_audioDrained);
            m_writtenOfBlock = 0;
            if (!m_writing)
                return;
            channel.pop();
        }
        const qint64 bytesPerSecond = m_sound->format().bytesPerSecond();
        // Time of the first unwritten byte: at 192000 bytes per second, 19200 bytes written put it
        // 100 ms into the block.
        const qint64 pts = m_writing->pts + m_writtenOfBlock * 1000 / bytesPerSecond;
        const qsizetype taken = m_sound->write(m_writing->pcm, m_writtenOfBlock, pts);
        m_writtenOfBlock += taken;
        // The device took only part; the next call resumes this block at m_writtenOfBlock.
        if (m_writtenOfBlock < m_writing->pcm.size())
            return;
        ++m_soundBlocks;
        m_writing.reset();
    }
}
