#pragma once

#include "content/FragmentStamps.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

// The stretch of media a live channel plays over and over: its set-up (MP4: ftyp + moov; FLV: the file
// header and the set-up tags) and its segments of about a second each, in order. A channel's pieces
// are made of consecutive segments, wrapping round at the end, so that piece numbers keep rising while
// the media held stays the same. FLV segments are restamped for the place they take in a programme.
class LiveLoop {
public:
    enum class Format { Mp4, Flv };

    struct Segment {
        QByteArray bytes;
        double durationMs = 0;
        // FLV: where each tag starts in bytes and its time from the segment's start.
        QList<qsizetype> tagOffsets;
        QList<qint64> tagTimes;
        // MP4: its sequence number and decode times.
        FragmentStamps stamps;
    };

    // The fragments first .. first + count - 1 of a fragmented MP4 file.
    static std::optional<LiveLoop> fromMp4(const QByteArray& file, int first, int count, QString* error);
    // An FLV file cut at its key frames (audio alone: at the first tag of every segmentMs), segments
    // first .. first + count - 1; the segment after them must exist, its start ends the last one.
    static std::optional<LiveLoop> fromFlv(const QByteArray& file, double segmentMs, int first, int count,
                                           QString* error);

    Format format() const { return m_format; }
    bool hasVideo() const { return m_hasVideo; }
    const QByteArray& setup() const { return m_setup; }
    const QList<Segment>& segments() const { return m_segments; }
    QList<double> durations() const;

    // Appends the segment that plays as segment `segment` of a programme (counting from 0 and on past
    // the loop's end), starting startMs into it: FLV tags restamped; MP4 fragments renumbered and their
    // decode times moved so that the programme's stream runs from 0 without a jump.
    void appendSegment(QByteArray& out, qint64 segment, double startMs) const;

private:
    Format m_format = Format::Mp4;
    bool m_hasVideo = true;
    QByteArray m_setup;
    QList<Segment> m_segments;
    // MP4: per track, the decode time of the loop's first segment and the time units of a whole loop.
    QHash<quint32, quint64> m_loopStart;
    QHash<quint32, quint64> m_loopUnits;
};
