/*
 * Cuts a media file into the segments of a loop and writes them out again for any later place in a
 * programme. fromMp4 and fromFlv read the file, check the range and keep the set-up bytes, the
 * segments and what restamping needs: decode times per track for MP4, tag offsets and times for
 * FLV. Both need one segment beyond the loop, because its start marks where the loop ends.
 * appendSegment copies the stored bytes and changes stamps only in the copy, so one loop can serve
 * any number of pieces.
 */
#include "content/LiveLoop.h"

#include "content/FlvFile.h"
#include "content/Mp4Fragments.h"

#include <cmath>

namespace {
// Where the segments of an FLV file begin (indexes into its tags): at every key frame, or for audio
// alone at the first tag of each segmentMs.
QList<qsizetype> segmentStarts(const FlvFile& flv, double segmentMs) {
    // A boundary a few milliseconds early still cuts at the tag that falls on it.
    constexpr double TOLERANCE_MS = 20;
    QList<qsizetype> starts;
    qint64 origin = -1;
    const QList<FlvFile::Tag>& tags = flv.tags();
    for (qsizetype i = 0; i < tags.size(); ++i) {
        const FlvFile::Tag& tag = tags[i];
        // Set-up tags never open a segment, and in a file with video neither do audio tags, since
        // playback can only start at a key frame.
        const bool cut = !tag.setup && (flv.hasVideo() ? tag.keyFrame : tag.type == FlvFile::Audio);
        if (!cut)
            continue;
        // The first cut sets the origin. Later ones are measured from it and not from the previous
        // cut, so small deviations do not add up: with segmentMs 1000 and two starts found, a tag
        // 1980 ms after the origin is taken and one at 1979 is passed over. Key frames go through
        // the same test.
        if (origin < 0)
            origin = tag.timestamp;
        else if (tag.timestamp < origin + starts.size() * segmentMs - TOLERANCE_MS)
            continue;
        starts.append(i);
    }
    return starts;
}

QByteArray setupOf(const FlvFile& flv) {
    QByteArray setup = flv.fileHeader();
    for (const FlvFile::Tag& tag : flv.tags()) {
        if (!tag.setup)
            continue;
        const qsizetype at = setup.size();
        setup += flv.bytes().mid(tag.offset, tag.length);
        // Set-up tags get time 0 wherever they stood in the file, as they are sent ahead of the
        // media.
        FlvFile::stamp(setup, at, 0);
    }
    return setup;
}

LiveLoop::Segment segmentOf(const FlvFile& flv, qsizetype from, qsizetype to) {
    const QList<FlvFile::Tag>& tags = flv.tags();
    LiveLoop::Segment segment;
    const qint64 start = tags[from].timestamp;
    for (qsizetype i = from; i < to; ++i) {
        // setupOf has already gathered these tags, so they are left out of the segments.
        if (tags[i].setup)
            continue;
        // Taken before the append, while the size is still the position where this tag will start.
        segment.tagOffsets.append(segment.bytes.size());
        segment.tagTimes.append(tags[i].timestamp - start);
        segment.bytes += flv.bytes().mid(tags[i].offset, tags[i].length);
    }
    return segment;
}
} // namespace

std::optional<LiveLoop> LiveLoop::fromMp4(const QByteArray& file, int first, int count, QString* error) {
    const auto fragments = Mp4Fragments::read(file, error);
    if (!fragments)
        return std::nullopt;
    // The fragment after the loop says how long a whole loop is on each track.
    if (first < 0 || count <= 0 || first + count >= fragments->fragments().size()) {
        *error = QStringLiteral("the MP4 file has %1 fragments, not %2")
                     .arg(fragments->fragments().size())
                     .arg(first + count + 1);
        return std::nullopt;
    }
    LiveLoop loop;
    loop.m_format = Format::Mp4;
    loop.m_hasVideo = fragments->hasVideo();
    loop.m_setup = fragments->init();
    for (int i = first; i < first + count; ++i) {
        const Mp4Fragments::Fragment& fragment = fragments->fragments().at(i);
        loop.m_segments.append(
            Segment{fragment.bytes, fragment.durationMs, {}, {}, FragmentStamps::find(fragment.bytes)});
    }
    const FragmentStamps after = FragmentStamps::find(fragments->fragments().at(first + count).bytes);
    for (const FragmentStamps::DecodeTime& time : loop.m_segments.first().stamps.decodeTimes)
        loop.m_loopStart.insert(time.trackId, time.value);
    // A loop's length in the track's own units: a first decode time of 90000 and one of 990000
    // after the loop give 900000. A track missing from the first segment falls back to its own
    // value and gets 0.
    for (const FragmentStamps::DecodeTime& time : after.decodeTimes)
        loop.m_loopUnits.insert(time.trackId, time.value - loop.m_loopStart.value(time.trackId, time.value));
    return loop;
}

std::optional<LiveLoop> LiveLoop::fromFlv(const QByteArray& file, double segmentMs, int first, int count,
                                          QString* error) {
    const auto flv = FlvFile::read(file, error);
    if (!flv)
        return std::nullopt;
    const QList<qsizetype> starts = segmentStarts(*flv, segmentMs);
    if (first < 0 || count <= 0 || first + count >= starts.size()) {
        *error =
            QStringLiteral("the FLV file has %1 segments, not %2").arg(starts.size()).arg(first + count + 1);
        return std::nullopt;
    }
    LiveLoop loop;
    loop.m_format = Format::Flv;
    loop.m_hasVideo = flv->hasVideo();
    loop.m_setup = setupOf(*flv);
    for (int i = first; i < first + count; ++i) {
        Segment segment = segmentOf(*flv, starts[i], starts[i + 1]);
        // Measured to the next segment's first tag, so the time the last frame stays on counts
        // too; the check above guarantees that starts[i + 1] exists.
        segment.durationMs = double(flv->tags()[starts[i + 1]].timestamp - flv->tags()[starts[i]].timestamp);
        loop.m_segments.append(std::move(segment));
    }
    return loop;
}

QList<double> LiveLoop::durations() const {
    QList<double> list;
    for (const Segment& segment : m_segments)
        list.append(segment.durationMs);
    return list;
}

void LiveLoop::appendSegment(QByteArray& out, qint64 segment, double startMs) const {
    const qint64 count = m_segments.size();
    const Segment& played = m_segments.at(segment % count);
    const qsizetype at = out.size();
    out += played.bytes;
    if (m_format == Format::Mp4) {
        QList<quint64> decodeTimes;
        // Moves each time to start from 0, then adds one loop length per completed round. With a
        // loop start of 90000 and 900000 units, a fragment stored at 180000 and played in the
        // third round gets 90000 + 2 × 900000 = 1890000. The list keeps the order of the stamps it
        // replaces.
        for (const FragmentStamps::DecodeTime& time : played.stamps.decodeTimes)
            decodeTimes.append(time.value - m_loopStart.value(time.trackId) +
                               quint64(segment / count) * m_loopUnits.value(time.trackId));
        played.stamps.write(out, at, quint32(segment + 1), decodeTimes);
        return;
    }
    // startMs is rounded before the whole tag times are added, so the spacing of tags within a
    // segment stays as in the file, except where a negative time is raised to 0.
    for (qsizetype i = 0; i < played.tagOffsets.size(); ++i)
        FlvFile::stamp(out, at + played.tagOffsets[i],
                       qMax<qint64>(0, std::llround(startMs) + played.tagTimes[i]));
}
