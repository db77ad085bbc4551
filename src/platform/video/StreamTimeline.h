#pragma once

#include "platform/video/PlaybackClock.h"

#include <deque>

// The media time line of one stream since play, ResetBegin or ResetSeek: where it starts (the first
// sample's time), how far the appended samples reach, and the playhead. The buffer length and the
// stream time are read from it.
class StreamTimeline {
public:
    // A new time line: nothing appended, the playhead at its start.
    void reset();
    void noteSample(qint64 dts, qint64 pts, qsizetype bytes);

    bool hasMedia() const { return m_start >= 0; }
    // Media milliseconds; the playhead never runs past the last sample appended.
    qint64 playhead() const;
    qint64 end() const { return m_end; }
    // What lies ahead of the playhead, less the gaps of skipped media in it.
    qint64 bufferedMs() const;
    // Seconds presented since the start of the time line.
    double seconds() const { return hasMedia() ? qMax<qint64>(0, playhead() - m_start) / 1000.0 : 0.0; }

    PlaybackClock& clock() { return m_clock; }
    // Holds the playhead where it is (at most at the end) and stops it there.
    void stopAtPlayhead();
    // Everything ahead of the playhead was dropped (a seek).
    void dropAhead();
    // The playhead moves on to mediaMs (a live catch-up); what lies before is not played.
    void jumpTo(qint64 mediaMs);
    // A source that skipped media leaves a forward jump of the timestamps inside one stream: when the
    // playhead reaches one, it moves on to the sample after it at once. True when it moved.
    bool passGap();
    // Bytes of the samples the playhead has passed since the last call.
    qint64 takePlayedBytes();

private:
    // Timestamps further apart than this between one sample and the next are a gap in the media.
    static constexpr qint64 kGapMs = 1000;

    struct Sample {
        qint64 dts;
        qsizetype bytes;
    };
    PlaybackClock m_clock;
    qint64 m_start = -1;
    qint64 m_end = -1;
    std::deque<Sample> m_unplayed;
    struct Gap {
        qint64 from;
        qint64 to;
    };
    std::deque<Gap> m_gaps;
    qint64 m_lastDts = -1;
};
