/*
 * Converts piece numbers to times and back by arithmetic on running sums of the loop's segment
 * lengths. The constructor builds the sums once and the other methods only read them, so an answer
 * depends on its arguments alone. Times of a piece come straight from cumulativeMs; newestAt and
 * momentAt split a time into programme and offset, then search the same sums through
 * piecesEndedBy.
 */
#include "content/LiveClock.h"

#include <cmath>

LiveClock::LiveClock(qint64 epochMs, int segmentsPerPiece, int piecesPerProgramme, QList<double> segmentMs)
    : m_epochMs(epochMs), m_segmentsPerPiece(qMax(1, segmentsPerPiece)),
      m_piecesPerProgramme(qMax(1, piecesPerProgramme)) {
    if (segmentMs.isEmpty())
        segmentMs.append(1000);
    for (const double length : segmentMs) {
        m_prefixMs.append(m_loopMs);
        // At least 1 ms per segment keeps the programme length above 0, which newestAt and
        // momentAt divide by.
        m_loopMs += qMax(1.0, length);
    }
    // Needs the finished table and loop length, so it comes after the loop.
    m_programmeMs = cumulativeMs(qint64(m_piecesPerProgramme) * m_segmentsPerPiece);
}

double LiveClock::cumulativeMs(qint64 segments) const {
    const qint64 loop = m_prefixMs.size();
    // Whole loops plus the part of the next one: with segments of 1000, 1200 and 900 ms, 7
    // segments last 2 × 3100 + 1000 = 7200 ms.
    return double(segments / loop) * m_loopMs + m_prefixMs.at(segments % loop);
}

double LiveClock::availableAtMs(qint64 piece) const {
    const double start = programmeStartMs(programmeOf(piece));
    if (isHeader(piece))
        return start;
    return start + mediaStartMs(piece) + durationMs(piece);
}

double LiveClock::mediaStartMs(qint64 piece) const {
    if (isHeader(piece))
        return 0;
    return cumulativeMs(qint64(dataIndexOf(piece)) * m_segmentsPerPiece);
}

double LiveClock::durationMs(qint64 piece) const {
    if (isHeader(piece))
        return 0;
    const qint64 first = qint64(dataIndexOf(piece)) * m_segmentsPerPiece;
    return cumulativeMs(first + m_segmentsPerPiece) - cumulativeMs(first);
}

int LiveClock::firstSegmentOf(qint64 piece) const {
    return int(qint64(qMax(0, dataIndexOf(piece))) * m_segmentsPerPiece % m_prefixMs.size());
}

int LiveClock::piecesEndedBy(double offsetMs) const {
    // The largest count whose last piece ends by offsetMs; the media lengths only grow with the count.
    int low = 0;
    int high = m_piecesPerProgramme;
    while (low < high) {
        // Rounding up keeps mid above low; with low 3 and high 4, rounding down would give 3 again
        // and never end.
        const int mid = (low + high + 1) / 2;
        if (cumulativeMs(qint64(mid) * m_segmentsPerPiece) <= offsetMs)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

qint64 LiveClock::newestAt(double nowMs) const {
    // Rounding down, where a cast would round towards 0, puts a time just before the epoch in
    // programme -1 and not 0.
    const qint64 programme = qint64(std::floor((nowMs - double(m_epochMs)) / m_programmeMs));
    const double offset = nowMs - programmeStartMs(programme);
    return headerOf(programme) + qMin(piecesEndedBy(offset), m_piecesPerProgramme);
}

LiveClock::Moment LiveClock::momentAt(double atMs) const {
    const qint64 programme = qint64(std::floor((atMs - double(m_epochMs)) / m_programmeMs));
    const double offset = atMs - programmeStartMs(programme);
    // The cap keeps an offset at the programme's very end on its last data piece; one more would
    // be the next header.
    const int index = qMin(piecesEndedBy(offset), m_piecesPerProgramme - 1);
    const qint64 piece = headerOf(programme) + 1 + index;
    return Moment{piece, qMax(0.0, offset - mediaStartMs(piece))};
}
