#pragma once

#include <QColor>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class Timer;

// The status ring of the players: a sector of a ring that turns slowly backwards while connecting
// (pulsing once a second) and while synchronising, and whose length follows the buffer fill while
// buffering, turning forwards once a second. Its animation runs on the TimeSource, so it can be
// stepped on a manual clock; the drawing is a polygon of straight segments, whose number follows the
// class-wide quality.
class LoadingBar : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(double percent READ percent WRITE setPercent NOTIFY percentChanged)
public:
    enum Mode { HIDE = 0, CONNECTING = 1, BUFFERING = 2, SYNCING = 3 };
    Q_ENUM(Mode)

    static constexpr int kDefaultFps = 60;
    static constexpr int kDefaultQuality = 30;
    static constexpr double kStartSize = 0.33;
    static constexpr double kMinArc = 0.08;
    static constexpr double kMaxArc = 0.92;

    explicit LoadingBar(QQuickItem* parent = nullptr);

    // Class-wide: frames per second of the animation (read when its timer is made) and segments of a
    // full ring. Values below 1 are taken as 1.
    static int fps() { return s_fps; }
    static void setFps(int fps);
    static int quality() { return s_quality; }
    static void setQuality(int quality);

    int mode() const { return m_mode; }
    void setMode(int mode);
    double percent() const { return m_percent; }
    void setPercent(double percent);

    // The animation state as last refreshed.
    bool isAnimating() const { return m_timer != nullptr; }
    qint64 timerInterval() const;
    double softSize() const { return m_softSize; }
    double position() const { return m_position; }
    // The drawn arc in turns, the number of segments of each edge and the colour; no drawing while
    // hidden or before the first refresh.
    bool hasDrawing() const { return m_drawing; }
    double arc() const;
    int segments() const;
    QColor color() const { return m_color; }
    // The drawn ring sector (empty without a drawing).
    QPolygonF sector() const;

    // A ring sector of a component width wide, centred at (width / 2, width / 2) between the radii
    // width / 4 and width / 2, starting at position (turns, 0 at the top, clockwise) and spanning arc
    // turns, each edge made of segments straight lines.
    static QPolygonF ringSector(double width, double position, double arc, int segments);
    // The colour of a mode at the clock reading nowMs (milliseconds).
    static QColor modeColor(int mode, qint64 nowMs);

    void paint(QPainter* painter) override;

signals:
    void modeChanged();
    void percentChanged();

private:
    // Turns per second of a mode (negative: counter-clockwise) and the arc it moves toward.
    double turnsPerSecond() const;
    double targetSize() const;
    void startAnimation();
    void stopAnimation();
    void refresh();

    static inline int s_fps = kDefaultFps;
    static inline int s_quality = kDefaultQuality;

    int m_mode = HIDE;
    double m_percent = 0;
    Timer* m_timer = nullptr;
    double m_softSize = kStartSize;
    double m_position = 0;
    qint64 m_startTime = 0;
    double m_startPos = 0;
    bool m_drawing = false;
    QColor m_color;
};
