#pragma once

#include <QList>
#include <QRectF>

// The marks of the pieces already fetched, drawn on the on-demand player's time slider across the
// width of gtest, in both piece models. Marks are rectangles from y = 0, height high.
class BufferMarks {
public:
    // A piece of the MP4 model's pieceList: start and length in milliseconds, and whether its bytes
    // have arrived.
    struct Mp4Piece {
        double time;
        double duration;
        bool arrived;
    };
    // A seek point of the FLV model's keys: its time in milliseconds and the piece it lies in.
    struct FlvKey {
        double timestamp;
        qint64 piece;
    };

    // MP4 model: margin 5; each fetched piece from its start to its end time, on the span width - 10.
    // The work follows the descriptor's own list of pieces.
    static QList<QRectF> redrawBufferMp4(const QList<Mp4Piece>& pieceList, double duracao, double width,
                                         double height);
    // FLV model: margin 10, span width - 20. The pieces p to p' of a key (p' that of the next key, or
    // pieces for the last) share the key's stretch of the span in equal parts; a piece shared by two
    // keys is drawn in both. `arrived` holds the numbers of the fetched pieces, ascending: the work
    // follows them and the keys, never the count of pieces the stream claims, and where a stretch's
    // parts are narrower than a pixel, marks less than a pixel apart are drawn as one, so that there
    // are never more marks than pixels.
    static QList<QRectF> redrawBufferFlv(const QList<FlvKey>& keys, qint64 pieces, const QList<int>& arrived,
                                         double duracao, double width, double height);

private:
    // A key's stretch: its pieces firstPiece..lastPiece (both included) share length pixels from start.
    struct Stretch {
        qint64 firstPiece;
        qint64 lastPiece;
        double start;
        double length;
    };

    static bool usable(double duracao, double span);
    static void drawStretch(const Stretch& stretch, const QList<int>& arrived, double height,
                            QList<QRectF>* marks);
};
