/*
 * Follows one stroke at a time from press to release and judges it only when it ends, from its two
 * end points and its duration. The event filter feeds touch and left-button mouse events into the
 * same pair of methods, and moves in between are not looked at.
 */
#include "platform/device/SwipeRecognizer.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWindow>
#include <QtMath>

void SwipeRecognizer::watch(QWindow* window) {
    if (window)
        window->installEventFilter(this);
}

bool SwipeRecognizer::isSwipeRight(QPointF from, QPointF to, quint64 durationMs) {
    const qreal dx = to.x() - from.x();
    const qreal dy = qAbs(to.y() - from.y());
    // A leftward stroke has a negative dx and fails the first test. With dx 100, a dy of 50 passes
    // and 51 is too steep.
    return dx >= kMinDistance && dy <= dx / 2 && durationMs <= kMaxDurationMs;
}

void SwipeRecognizer::strokeBegan(QPointF at, quint64 timestamp) {
    m_active = true;
    m_from = at;
    m_startedAt = timestamp;
}

void SwipeRecognizer::strokeEnded(QPointF at, quint64 timestamp) {
    if (!m_active)
        return;
    m_active = false;
    // The timestamps are unsigned, so an end before the start would wrap to a huge duration; it
    // counts as 0 instead.
    const quint64 duration = timestamp >= m_startedAt ? timestamp - m_startedAt : 0;
    if (isSwipeRight(m_from, at, duration))
        emit swipedRight();
}

bool SwipeRecognizer::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::TouchBegin: {
        auto* touch = static_cast<QTouchEvent*>(event);
        // Qt may synthesise mouse events from a touch; while this is set they cannot start a
        // second stroke.
        m_touching = true;
        if (touch->pointCount() == 1)
            strokeBegan(touch->point(0).position(), touch->timestamp());
        break;
    }
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->pointCount() == 1)
            strokeEnded(touch->point(0).position(), touch->timestamp());
        m_touching = false;
        break;
    }
    case QEvent::TouchCancel:
        m_active = m_touching = false;
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_touching && mouse->button() == Qt::LeftButton)
            strokeBegan(mouse->position(), mouse->timestamp());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_touching && mouse->button() == Qt::LeftButton)
            strokeEnded(mouse->position(), mouse->timestamp());
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
