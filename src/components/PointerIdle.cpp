#include "components/PointerIdle.h"

#include "platform/time/TimeSource.h"
#include "platform/time/Timer.h"

#include <utility>

PointerIdle::PointerIdle(std::function<bool()> playing, QObject* parent)
    : QObject(parent), m_playing(std::move(playing)) {}

void PointerIdle::moved() {
    setHidden(false);
    if (!m_timer) {
        m_timer = TimeSource::instance().createTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &Timer::timeout, this, &PointerIdle::timeout);
    }
    m_timer->start(HIDE_MS);
}

void PointerIdle::stop() {
    if (m_timer)
        m_timer->stop();
    setHidden(false);
}

// Not playing yet (paused, loading): asked again after as long, so that it hides once playback goes on.
void PointerIdle::timeout() {
    if (m_playing && m_playing())
        setHidden(true);
    else
        m_timer->start(HIDE_MS);
}

void PointerIdle::setHidden(bool hidden) {
    if (m_hidden == hidden)
        return;
    m_hidden = hidden;
    emit hiddenChanged();
}
