#pragma once

#include <QString>

// Keeps the display awake through the desktop's screen-saver inhibit (org.freedesktop.ScreenSaver on
// the session bus) where that service is present; without it, nothing happens.
class ScreenSaverInhibitor {
public:
    ~ScreenSaverInhibitor() { release(); }
    void inhibit(const QString& reason);
    void release();
    bool active() const { return m_active; }

private:
    bool m_active = false;
    bool m_haveCookie = false;
    quint32 m_cookie = 0;
};
