/*
 * Turns lists of fetched pieces into rectangles on a time slider. Piece and key times are in
 * milliseconds and duracao in seconds, hence the divisions by 1000. The FLV path gives each key a
 * stretch of the span, and drawStretch fills in its fetched pieces.
 */
#include "components/BufferMarks.h"

#include <algorithm>
#include <cmath>

// Both models divide by duracao: a length of zero, NaN or infinity, or a width that the margins
// use up, gives no marks.
bool BufferMarks::usable(double duracao, double span) {
    return std::isfinite(duracao) && duracao > 0 && span > 0;
}

QList<QRectF> BufferMarks::redrawBufferMp4(const QList<Mp4Piece>& pieceList, double duracao, double width,
                                           double height) {
    const double margin = 5;
    const double span = width - 2 * margin;
    QList<QRectF> marks;
    if (!usable(duracao, span))
        return marks;
    for (const Mp4Piece& piece : pieceList) {
        if (!piece.arrived)
            continue;
        // With duracao 100 and width 210 the span is 200: a piece at 10000 ms lasting 5000 ms runs
        // from x = 25 to 35.
        const double from = margin + piece.time / 1000 / duracao * span;
        const double to = margin + (piece.time + piece.duration) / 1000 / duracao * span;
        marks.append(QRectF(from, 0, to - from, height));
    }
    return marks;
}

QList<QRectF> BufferMarks::redrawBufferFlv(const QList<FlvKey>& keys, qint64 pieces,
                                           const QList<int>& arrived, double duracao, double width,
                                           double height) {
    const double margin = 10;
    const double span = width - 2 * margin;
    QList<QRectF> marks;
    if (!usable(duracao, span))
        return marks;
    for (int i = 0; i < keys.size(); ++i) {
        const bool last = i + 1 == keys.size();
        const double t = keys[i].timestamp / 1000;
        const double nextT = last ? duracao : keys[i + 1].timestamp / 1000;
        const Stretch stretch{keys[i].piece, last ? pieces : keys[i + 1].piece, margin + t / duracao * span,
                              (nextT - t) / duracao * span};
        drawStretch(stretch, arrived, height, &marks);
    }
    return marks;
}

void BufferMarks::drawStretch(const Stretch& stretch, const QList<int>& arrived, double height,
                              QList<QRectF>* marks) {
    // Not positive when the stretch's last piece comes before its first; nothing is drawn then.
    const qint64 count = stretch.lastPiece - stretch.firstPiece + 1;
    if (count <= 0)
        return;
    const double part = stretch.length / double(count);
    // Parts under a pixel: a mark less than a pixel past the one before joins it.
    const double join = part > 0 && part < 1 ? 1 : 0;
    // Marks of earlier keys stay untouched: joining looks only at those added from here on.
    const qsizetype before = marks->size();
    for (auto it = std::lower_bound(arrived.begin(), arrived.end(), stretch.firstPiece);
         it != arrived.end() && *it <= stretch.lastPiece; ++it) {
        // Pieces 3 to 6 over 80 pixels get 20 each, so piece 5 begins 40 past the start.
        const double x = stretch.start + double(*it - stretch.firstPiece) * part;
        if (marks->size() > before && x - marks->last().right() < join)
            marks->last().setRight(x + part);
        else
            marks->append(QRectF(x, 0, part, height));
    }
}
