#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QQuickPaintedItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

// The live player's download-speed meter: five rising bars lit up to a level that compares the speed
// measured by the downloader (actualBitrate) with the channel's nominal bit rate, a small antenna in
// the corner and, at level 0, a red cross. The live screen has two of them: gr_sinal, and gr_nosinal for
// a degraded signal; the player says which one draws and at what level, the other stays cleared.
class SignalIndicator : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // -1: cleared (nothing drawn); else 0 to 5.
    Q_PROPERTY(int level READ level WRITE setLevel NOTIFY levelChanged)
public:
    static constexpr int kCleared = -1;
    static constexpr int kBars = 5;

    struct Bar {
        QRectF rect;
        QColor color;
        double opacity;
    };
    struct Line {
        QLineF line;
        double width;
        QColor color;
    };

    explicit SignalIndicator(QQuickItem* parent = nullptr);

    // The level of an actual speed against the nominal one (kbit/s; all comparisons strict).
    static int level(double actualBitrate, double nominalBitrate);
    // The colour of the lit bars at a level.
    static QColor levelColor(int level);
    // Whether the drawing goes to the degraded layer gr_nosinal: the speed is at most 1.5 times the
    // nominal one and the engine holds no more than its buffer time.
    static bool drawsOnNoSignal(double actualBitrate, double nominalBitrate, double bufferLength,
                                double bufferTime);

    // The drawing of a level in a box of size: the bars (lit below the level), the antenna, the cross.
    static QList<Bar> bars(int level, const QSizeF& size);
    static QList<Line> antenna(const QSizeF& size);
    static QList<Line> cross(int level, const QSizeF& size);
    static void draw(QPainter& painter, int level, const QSizeF& size);

    int level() const { return m_level; }
    void setLevel(int level);

    void paint(QPainter* painter) override;

signals:
    void levelChanged();

private:
    int m_level = kCleared;
};
