#pragma once

#include <QObject>
#include <QPointF>

class QWindow;

// Recognises a horizontal swipe from left to right on a window, by mouse or by touch, watching the
// events without consuming them (the list under the finger still gets its own).
class SwipeRecognizer : public QObject {
    Q_OBJECT
public:
    // The least travel, in logical pixels, and the longest time of a swipe.
    static constexpr qreal kMinDistance = 60;
    static constexpr quint64 kMaxDurationMs = 800;

    explicit SwipeRecognizer(QObject* parent = nullptr) : QObject(parent) {}
    void watch(QWindow* window);

    // The decision on one finished stroke (exposed for tests).
    static bool isSwipeRight(QPointF from, QPointF to, quint64 durationMs);

signals:
    void swipedRight();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void strokeBegan(QPointF at, quint64 timestamp);
    void strokeEnded(QPointF at, quint64 timestamp);

    bool m_active = false;
    bool m_touching = false;
    QPointF m_from;
    quint64 m_startedAt = 0;
};
