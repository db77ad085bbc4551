#include "components/BufferMarks.h"

#include <cmath>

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
        const double from = margin + piece.time / 1000 / duracao * span;
        const double to = margin + (piece.time + piece.duration) / 1000 / duracao * span;
        marks.append(QRectF(from, 0, to - from, height));
    }
    return marks;
}

QList<QRectF> BufferMarks::redrawBufferFlv(const QList<FlvKey>& keys, int pieces, const Arrived& arrived,
                                           double duracao, double width, double height) {
    const double margin = 10;
    const double span = width - 2 * margin;
    QList<QRectF> marks;
    if (!usable(duracao, span))
        return marks;
    for (int i = 0; i < keys.size(); ++i) {
        const bool last = i + 1 == keys.size();
        const double t = keys[i].timestamp / 1000;
        const int p = keys[i].piece;
        const double nextT = last ? duracao : keys[i + 1].timestamp / 1000;
        const int nextP = last ? pieces : keys[i + 1].piece;
        const int count = nextP - p + 1;
        if (count <= 0)
            continue;
        const double start = margin + t / duracao * span;
        const double part = (nextT - t) / duracao * span / count;
        for (int k = 0; k < count; ++k) {
            if (arrived(p + k))
                marks.append(QRectF(start + k * part, 0, part, height));
        }
    }
    return marks;
}
