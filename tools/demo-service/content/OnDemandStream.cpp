/*
 * Builds the piece and seek tables of an on-demand medium and hands out the bytes of its pieces. A
 * medium is either a whole file kept in memory or a loop whose segments repeat up to a chosen
 * count; m_loop being set tells which. The factories fill the tables once, and mp4Piece() and
 * flvPiece() then check a request against them before they cut the file or make the looped bytes.
 * For a loop, offsets and times come from prefix sums over one round, so any segment is located
 * without walking through those before it.
 */
#include "content/OnDemandStream.h"

#include "content/FlvFile.h"
#include "content/LiveLoop.h"
#include "content/Mp4Fragments.h"

#include <algorithm>
#include <cmath>

std::optional<OnDemandStream> OnDemandStream::fromMp4(qint64 fileNumber, const QByteArray& file,
                                                      QString* error) {
    const auto fragments = Mp4Fragments::read(file, error);
    if (!fragments)
        return std::nullopt;
    // m_file starts as the init piece and grows by the fragments in order, the layout their
    // offsets were counted for, so a piece's start and size index it directly.
    OnDemandStream stream(Model::Mp4, fileNumber, fragments->hasVideo(), fragments->init());
    stream.m_mp4Pieces.append(Mp4Piece{0, fragments->init().size(), 0, 0});
    for (const Mp4Fragments::Fragment& fragment : fragments->fragments()) {
        stream.m_mp4Pieces.append(Mp4Piece{fragment.offset, fragment.bytes.size(),
                                           std::llround(fragment.startMs),
                                           std::llround(fragment.durationMs)});
        stream.m_file += fragment.bytes;
        // Overwritten each time round, so the end of the last fragment remains; with no fragments
        // the duration stays 0.
        stream.m_durationMs = fragment.startMs + fragment.durationMs;
    }
    return stream;
}

std::optional<OnDemandStream> OnDemandStream::fromFlv(qint64 fileNumber, const QByteArray& file,
                                                      qint64 pieceSize, double keyEveryMs, QString* error) {
    if (pieceSize <= 0) {
        *error = QStringLiteral("piece size must be above 0");
        return std::nullopt;
    }
    const auto flv = FlvFile::read(file, error);
    if (!flv)
        return std::nullopt;
    OnDemandStream stream(Model::Flv, fileNumber, flv->hasVideo(), flv->bytes());
    stream.m_pieceSize = pieceSize;
    // Seek points: the key frames (audio alone: the first tag of every keyEveryMs).
    double nextKeyMs = -1;
    for (const FlvFile::Tag& tag : flv->tags()) {
        // Setup and script tags neither lengthen the medium nor become seek points.
        if (tag.setup || tag.type == FlvFile::Script)
            continue;
        stream.m_durationMs = qMax(stream.m_durationMs, double(tag.timestamp));
        const bool seekable = stream.m_hasVideo ? tag.keyFrame : tag.type == FlvFile::Audio;
        // Without the time limit, audio alone would make a seek point of every tag. With
        // keyEveryMs at 2000 and a tag every 300 ms from 0, the keys fall at 0, 2100 and 4200.
        if (!seekable || (!stream.m_hasVideo && tag.timestamp < nextKeyMs))
            continue;
        // With pieces of 1000 bytes, a tag at 2500 is in piece 2 after a skip of 500; the skip
        // does not count the marker byte served before the piece.
        stream.m_keys.append(Key{tag.offset, tag.timestamp, tag.offset / pieceSize, tag.offset % pieceSize});
        nextKeyMs = double(tag.timestamp) + keyEveryMs;
    }
    return stream;
}

// Rounds up so that a short last piece counts: 2500 bytes in pieces of 1000 make 3. The MP4 model
// keeps no piece size and gives 0.
qint64 OnDemandStream::pieceCount() const {
    return m_pieceSize > 0 ? (fileSize() + m_pieceSize - 1) / m_pieceSize : 0;
}

std::optional<QByteArray> OnDemandStream::mp4Piece(qint64 start, qint64 size) const {
    // Pieces lie in file order: the one at start, if any, is found by halving.
    const auto found = std::lower_bound(m_mp4Pieces.begin(), m_mp4Pieces.end(), start,
                                        [](const Mp4Piece& piece, qint64 at) { return piece.start < at; });
    // Start and size must both match an entry of the table, so a request cannot name a range of
    // its own; an FLV stream has an empty table and gives none.
    if (found == m_mp4Pieces.end() || found->start != start || found->size != size)
        return std::nullopt;
    if (m_loop)
        return loopedMp4Piece(found - m_mp4Pieces.begin());
    return m_file.mid(start, size);
}

// The range check keeps the offset inside the file, and the last piece comes out shorter. The
// marker is one byte more than fileSize() accounts for.
std::optional<QByteArray> OnDemandStream::flvPiece(qint64 piece) const {
    if (m_model != Model::Flv || piece < 0 || piece >= pieceCount())
        return std::nullopt;
    if (m_loop)
        return FLV_MARKER + loopedFlvBytes(piece * m_pieceSize, m_pieceSize);
    return FLV_MARKER + m_file.mid(piece * m_pieceSize, m_pieceSize);
}

std::optional<OnDemandStream> OnDemandStream::fromLoop(qint64 fileNumber, Model model,
                                                       std::shared_ptr<const LiveLoop> loop, qint64 segments,
                                                       qint64 pieceSize, QString* error) {
    if (!loop || loop->segments().isEmpty() || segments <= 0 || (model == Model::Flv && pieceSize <= 0) ||
        (model == Model::Mp4) != (loop->format() == LiveLoop::Format::Mp4)) {
        *error = QStringLiteral("no loop for a long medium of this model");
        return std::nullopt;
    }
    OnDemandStream stream(model, fileNumber, loop->hasVideo(), loop->setup());
    // The constructor call above has already read from loop; after this move only m_loop may be
    // used.
    stream.m_loop = std::move(loop);
    stream.m_loopedSegments = segments;
    // Entry i is the sum of the first i segments and the last entry is the whole round: sizes 100,
    // 150 and 50 give 0, 100, 250, 300.
    stream.m_loopBytes.append(0);
    stream.m_loopMs.append(0);
    for (const LiveLoop::Segment& segment : stream.m_loop->segments()) {
        stream.m_loopBytes.append(stream.m_loopBytes.last() + segment.bytes.size());
        stream.m_loopMs.append(stream.m_loopMs.last() + segment.durationMs);
    }
    // One past the last segment is where the file ends. This needs the prefix sums above to be
    // complete.
    stream.m_loopedSize = stream.loopedOffset(segments);
    stream.m_durationMs = stream.loopedTimeMs(segments);
    stream.m_pieceSize = model == Model::Flv ? pieceSize : 0;
    if (model == Model::Mp4)
        stream.m_mp4Pieces.append(Mp4Piece{0, stream.m_loop->setup().size(), 0, 0});
    // The last step may cover fewer segments: 5 segments give steps of 2, 2 and 1.
    for (qint64 first = 0; first < segments; first += SEGMENTS_PER_LOOPED_PIECE) {
        const qint64 end = qMin(segments, first + SEGMENTS_PER_LOOPED_PIECE);
        const qint64 offset = stream.loopedOffset(first);
        const qint64 timeMs = std::llround(stream.loopedTimeMs(first));
        // The duration is the difference of two rounded times, so a piece ends exactly where the
        // next begins.
        if (model == Model::Mp4)
            stream.m_mp4Pieces.append(Mp4Piece{offset, stream.loopedOffset(end) - offset, timeMs,
                                               std::llround(stream.loopedTimeMs(end)) - timeMs});
        else
            stream.m_keys.append(Key{offset, timeMs, offset / pieceSize, offset % pieceSize});
    }
    return stream;
}

// Whole rounds first, then the place within the round: with a setup of 20 bytes and sizes 100, 150
// and 50, segment 4 is one round plus one segment in, at 20 + 300 + 100 = 420.
qint64 OnDemandStream::loopedOffset(qint64 segment) const {
    const qint64 count = m_loop->segments().size();
    return m_loop->setup().size() + segment / count * m_loopBytes.last() + m_loopBytes.at(segment % count);
}

// Rounds are multiplied, not added up one by one, so a long medium does not gather rounding
// errors.
double OnDemandStream::loopedTimeMs(qint64 segment) const {
    const qint64 count = m_loop->segments().size();
    return double(segment / count) * m_loopMs.last() + m_loopMs.at(segment % count);
}

QByteArray OnDemandStream::loopedSegment(qint64 segment) const {
    QByteArray bytes;
    m_loop->appendSegment(bytes, segment, loopedTimeMs(segment));
    return bytes;
}

// The index is the one in m_mp4Pieces, where the init piece comes first: index 3 holds segments 4
// and 5.
std::optional<QByteArray> OnDemandStream::loopedMp4Piece(qsizetype index) const {
    if (index == 0)
        return m_loop->setup();
    QByteArray bytes;
    const qint64 first = (index - 1) * SEGMENTS_PER_LOOPED_PIECE;
    // The table took its sizes from the loop's stored segments, so appendSegment() has to write as
    // many bytes as those hold.
    for (qint64 s = first; s < qMin(m_loopedSegments, first + SEGMENTS_PER_LOOPED_PIECE); ++s)
        m_loop->appendSegment(bytes, s, loopedTimeMs(s));
    return bytes;
}

QByteArray OnDemandStream::loopedFlvBytes(qint64 from, qint64 size) const {
    const qint64 end = qMin(from + size, m_loopedSize);
    QByteArray out;
    const QByteArray& setup = m_loop->setup();
    // A piece may begin in the setup bytes and run on into the segments, so both parts below can
    // add to it.
    if (from < setup.size())
        out += setup.mid(from, qMin<qint64>(end, setup.size()) - from);
    // The segment holding `from`: the loops before it, then the prefix sums within its loop.
    const qint64 count = m_loop->segments().size();
    qint64 at = qMax<qint64>(from, setup.size());
    const qint64 intoLoops = at - setup.size();
    qint64 segment = intoLoops / m_loopBytes.last() * count;
    const qint64 within = intoLoops % m_loopBytes.last();
    // upper_bound less one gives a boundary to the segment that begins there: with sums 0, 100,
    // 250, 300, byte 99 is in segment 0 and byte 100 in segment 1.
    segment += std::upper_bound(m_loopBytes.begin(), m_loopBytes.end(), within) - m_loopBytes.begin() - 1;
    for (; at < end && segment < m_loopedSegments; ++segment) {
        const qint64 start = loopedOffset(segment);
        const QByteArray bytes = loopedSegment(segment);
        // Takes the rest of this segment or of the request, whichever ends first. With the setup
        // of 20 and sizes 100, 150 and 50, bytes 380 to 480 take 40 from segment 3, which ends at
        // 420, then 60 from segment 4.
        const qint64 take = qMin<qint64>(end, start + bytes.size()) - at;
        out += bytes.mid(at - start, take);
        at += take;
    }
    return out;
}
