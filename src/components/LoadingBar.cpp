/*
 * Animates and paints a turning ring sector. setMode creates or removes the timer; on each tick
 * refresh works out arc size, angle and colour and asks for a repaint, and paint draws from that
 * stored state. The angle comes from the elapsed time, so late ticks do not slow the turning,
 * while the arc size moves one step per tick.
 */
#include "components/LoadingBar.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>
#include <cmath>

LoadingBar::LoadingBar(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void LoadingBar::setFps(int fps) {
    s_fps = std::max(1, fps);
}

void LoadingBar::setQuality(int quality) {
    s_quality = std::max(1, quality);
}

void LoadingBar::setMode(int mode) {
    if (m_mode == mode)
        return;
    m_mode = mode;
    if (mode == HIDE)
        stopAnimation();
    else
        startAnimation();
    emit modeChanged();
}

void LoadingBar::setPercent(double percent) {
    // A NaN never equals itself and, once mixed into m_softSize, would carry over from refresh to
    // refresh.
    if (std::isnan(percent) || percent == m_percent)
        return;
    m_percent = percent;
    emit percentChanged();
}

qint64 LoadingBar::timerInterval() const {
    return m_timer ? m_timer->interval() : 0;
}

double LoadingBar::arc() const {
    return std::clamp(m_softSize, kMinArc, kMaxArc);
}

int LoadingBar::segments() const {
    return std::max(1, int(arc() * s_quality));
}

QPolygonF LoadingBar::sector() const {
    return m_drawing ? ringSector(width(), m_position, arc(), segments()) : QPolygonF();
}

double LoadingBar::turnsPerSecond() const {
    return m_mode == BUFFERING ? 1.0 : -0.3;
}

double LoadingBar::targetSize() const {
    return m_mode == BUFFERING ? m_percent : kStartSize;
}

// A change between visible modes keeps the timer and goes on from the arc's current angle.
void LoadingBar::startAnimation() {
    if (!m_timer) {
        m_timer = TimeSource::instance().createTimer(this);
        connect(m_timer, &Timer::timeout, this, &LoadingBar::refresh);
        // 60 frames per second give 16 ms; above 1000 the division yields 0, which is raised to 1.
        m_timer->start(std::max(1, 1000 / s_fps));
    }
    m_startTime = TimeSource::instance().elapsedMs();
    m_startPos = m_position;
}

void LoadingBar::stopAnimation() {
    if (m_timer) {
        m_timer->stop();
        delete m_timer;
        m_timer = nullptr;
    }
    m_drawing = false;
    m_softSize = kStartSize;
    m_position = 0;
    m_startTime = 0;
    m_startPos = 0;
    update();
}

void LoadingBar::refresh() {
    const qint64 now = TimeSource::instance().elapsedMs();
    const double f = 0.5 * s_fps;
    // Closes 1 / (f + 1) of the gap per tick: at 60 fps f is 30, so 0.33 moving toward 1 becomes
    // 10.9 / 31, about 0.352.
    m_softSize = (f * m_softSize + targetSize()) / (f + 1);
    const double rate = turnsPerSecond();
    const double period = 1000.0 / std::abs(rate);
    // The remainder keeps this below one turn: at rate -0.3 the period is about 3333 ms, and 1000
    // ms give 0.3 of a turn, taken backwards.
    const double turned = std::fmod(double(now - m_startTime), period) / period;
    m_position = rate > 0 ? m_startPos + turned : m_startPos - turned;
    m_color = modeColor(m_mode, now);
    m_drawing = true;
    update();
}

QColor LoadingBar::modeColor(int mode, qint64 nowMs) {
    double c = 255;
    // A triangle wave: 255 at 0 ms, 100 at 500 ms and back to 255 toward 1000 ms.
    if (mode == CONNECTING)
        c = 100 + std::abs(double(nowMs % 1000) - 500) * 155 / 500;
    return QColor(int(0.5 * c), int(0.8 * c), int(c));
}

QPolygonF LoadingBar::ringSector(double width, double position, double arc, int segments) {
    const QPointF centre(width / 2, width / 2);
    const double inner = width / 4;
    const double outer = width / 2;
    // Angle 0 points right; a quarter turn less puts position 0 at the top.
    const double start = position - 0.25;
    auto at = [&](double radius, int step) {
        const double angle = 2 * M_PI * (start + arc * step / segments);
        return centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    };
    QPolygonF polygon;
    // Inner edge forwards, then outer edge backwards, so that the outline does not cross itself; 9
    // segments give 21 points with the closing one.
    for (int step = 0; step <= segments; ++step)
        polygon << at(inner, step);
    for (int step = segments; step >= 0; --step)
        polygon << at(outer, step);
    polygon << polygon.first();
    return polygon;
}

void LoadingBar::paint(QPainter* painter) {
    if (!m_drawing)
        return;
    QPainterPath path;
    path.addPolygon(sector());
    QColor fill = m_color;
    fill.setAlphaF(0.6);
    QColor outline = m_color;
    outline.setAlphaF(0.3);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, fill);
    painter->strokePath(path, QPen(outline, 2));
}
