/*
 * Computes the meter's shapes in static functions that depend on nothing but a level and a size,
 * then paints them. setLevel stores the level and asks for a repaint; paint later hands it to
 * draw, which fills the bars and strokes the antenna and the cross over them. Lengths derive from
 * the item's size, so the drawing scales with it.
 */
#include "components/SignalIndicator.h"

#include <QPainter>
#include <algorithm>

namespace {
const QColor kRed(0xFF0000);
const QColor kYellow(0xFFFF00);
const QColor kGrey(0xB0B0B0);
} // namespace

SignalIndicator::SignalIndicator(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

// With n = 1000: 499 gives 0, 500 gives 1, 1500 gives 2, 2000 gives 3, 2500 gives 4 and 4000 gives
// 5. With n = 0 and a speed of 0 no comparison holds, so the level is 5.
int SignalIndicator::level(double a, double n) {
    if (a < 0.5 * n)
        return 0;
    if (a < 1.5 * n)
        return 1;
    if (a < 2 * n)
        return 2;
    if (a < 2.5 * n)
        return 3;
    if (a < 4 * n)
        return 4;
    return 5;
}

// One colour serves all the lit bars: red for one bar, yellow for two or three, grey for four or
// five.
QColor SignalIndicator::levelColor(int level) {
    if (level <= 1)
        return kRed;
    if (level <= 3)
        return kYellow;
    return kGrey;
}

bool SignalIndicator::drawsOnNoSignal(double actualBitrate, double nominalBitrate, double bufferLength,
                                      double bufferTime) {
    // Both limits count as degraded: a speed of exactly 1.5 times the nominal one, already level
    // 2, and a buffer exactly as long as its setting.
    return actualBitrate <= 1.5 * nominalBitrate && !(bufferLength > bufferTime);
}

// Bars w = W / 7 wide with gaps of w / 2; bar i rises from the bottom to (i + 1) / 5 of the height.
QList<SignalIndicator::Bar> SignalIndicator::bars(int level, const QSizeF& size) {
    // Five bars and four half-width gaps make 7 widths. In a 70 by 50 box w is 10, the bars start
    // at 0, 15, 30, 45 and 60, and their heights run from 10 to 50.
    const double w = size.width() / 7;
    QList<Bar> out;
    for (int i = 0; i < kBars; ++i) {
        const double height = (i + 1) / double(kBars) * size.height();
        const bool lit = i < level;
        // y grows downwards, so the top edge is the box height less the bar's. Unlit bars are
        // half-transparent black.
        out.append({QRectF(1.5 * i * w, size.height() - height, w, height),
                    lit ? levelColor(level) : Qt::black, lit ? 1.0 : 0.5});
    }
    return out;
}

// A mast with two arms in the top-left corner, in lines w / 3 thick.
QList<SignalIndicator::Line> SignalIndicator::antenna(const QSizeF& size) {
    const double w = size.width() / 7;
    const double thick = w / 3;
    // Starting one line width down keeps the tip inside the box. The arms end at thick and 2 * w -
    // thick, mirrored about the mast at x = w.
    const QPointF top(w, thick);
    return {{QLineF(top, QPointF(w, 2.5 * w)), thick, kGrey},
            {QLineF(top, QPointF(thick, 1.2 * w)), thick, kGrey},
            {QLineF(top, QPointF(2 * w - thick, 1.2 * w)), thick, kGrey}};
}

QList<SignalIndicator::Line> SignalIndicator::cross(int level, const QSizeF& size) {
    if (level != 0)
        return {};
    const double w = size.width() / 7;
    const double W = size.width();
    const double H = size.height();
    return {{QLineF(0.2 * W, 0.2 * H, 0.8 * W, 0.8 * H), w, kRed},
            {QLineF(0.8 * W, 0.2 * H, 0.2 * W, 0.8 * H), w, kRed}};
}

void SignalIndicator::draw(QPainter& painter, int level, const QSizeF& size) {
    if (level < 0 || size.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Bar& bar : bars(level, size)) {
        QColor colour = bar.color;
        // The opacity travels in the colour's alpha, so the painter's own opacity stays untouched
        // for the lines that follow.
        colour.setAlphaF(bar.opacity);
        painter.fillRect(bar.rect, colour);
    }
    // The cross comes last so that it lies over the bars and the antenna; above level 0 its list
    // is empty.
    for (const QList<Line>& lines : {antenna(size), cross(level, size)}) {
        for (const Line& line : lines) {
            painter.setPen(QPen(line.color, line.width, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(line.line);
        }
    }
}

void SignalIndicator::setLevel(int level) {
    // Clamped before the comparison, so that 9 after 5 is no change and causes no repaint or
    // signal.
    level = std::clamp(level, kCleared, kBars);
    if (level == m_level)
        return;
    m_level = level;
    update();
    emit levelChanged();
}

void SignalIndicator::paint(QPainter* painter) {
    draw(*painter, m_level, size());
}
