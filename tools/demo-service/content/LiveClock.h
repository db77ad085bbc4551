#pragma once

#include <QList>
#include <QtGlobal>

// The real-time clock of a live channel. Time runs in programmes since a fixed epoch; each programme
// opens with a header piece (a new stream) followed by a fixed number of data pieces, each made of a
// fixed number of loop segments. Piece numbers count on across programmes: programme j holds the
// numbers j × (pieces + 1) (its header) to j × (pieces + 1) + pieces. A header exists from its
// programme's start, a data piece from the end of its last segment. All times in milliseconds since
// 1970-01-01 UTC.
class LiveClock {
public:
    // segmentMs: the loop's segment lengths, in loop order (at least one, each above 0).
    LiveClock(qint64 epochMs, int segmentsPerPiece, int piecesPerProgramme, QList<double> segmentMs);

    int segmentsPerPiece() const { return m_segmentsPerPiece; }
    int piecesPerProgramme() const { return m_piecesPerProgramme; }
    double programmeMs() const { return m_programmeMs; }

    qint64 programmeOf(qint64 piece) const { return piece / (m_piecesPerProgramme + 1); }
    bool isHeader(qint64 piece) const { return piece % (m_piecesPerProgramme + 1) == 0; }
    qint64 headerOf(qint64 programme) const { return programme * (m_piecesPerProgramme + 1); }
    // 0 for the first data piece of its programme; the header has none.
    int dataIndexOf(qint64 piece) const { return int(piece % (m_piecesPerProgramme + 1)) - 1; }

    double programmeStartMs(qint64 programme) const { return double(m_epochMs) + programme * m_programmeMs; }
    // When piece begins to exist.
    double availableAtMs(qint64 piece) const;
    // A data piece's media: where it starts in its programme and how long it lasts (0 for a header).
    double mediaStartMs(qint64 piece) const;
    double durationMs(qint64 piece) const;
    // The first loop segment of a data piece (then the next ones, wrapping round).
    int firstSegmentOf(qint64 piece) const;
    int loopSegments() const { return int(m_prefixMs.size()); }

    // The newest piece that exists at nowMs.
    qint64 newestAt(double nowMs) const;
    // The data piece whose media holds the moment atMs (its programme's first one while only the
    // header exists), with the offset of that moment into the piece's media.
    struct Moment {
        qint64 piece = 0;
        double offsetMs = 0;
    };
    Moment momentAt(double atMs) const;

private:
    // The media length of the first `segments` segments of a programme.
    double cumulativeMs(qint64 segments) const;
    // The number of data pieces of a programme whose media ends at or before offsetMs into it.
    int piecesEndedBy(double offsetMs) const;

    qint64 m_epochMs;
    int m_segmentsPerPiece;
    int m_piecesPerProgramme;
    QList<double> m_prefixMs; // the length of the segments before each one
    double m_loopMs = 0;
    double m_programmeMs = 0;
};
