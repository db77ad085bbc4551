#include "platform/device/InputModeWatcher.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

// The application sees an event before any filter of the window's: a filter there that takes a press
// (a gesture, a popup) must not leave the frame showing.
void InputModeWatcher::watch(QWindow* window) {
    m_window = window;
    if (window && !m_watching) {
        QCoreApplication::instance()->installEventFilter(this);
        m_watching = true;
    }
}

void InputModeWatcher::setKeyboardInUse(bool on) {
    if (m_keyboard == on)
        return;
    m_keyboard = on;
    emit keyboardInUseChanged();
}

namespace {
// A modifier alone (Shift held for Shift+Tab, Alt for a window shortcut) does not move anything yet.
bool isModifierOnly(const QKeyEvent* key) {
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}
} // namespace

bool InputModeWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (!isModifierOnly(static_cast<QKeyEvent*>(event)))
            setKeyboardInUse(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        setKeyboardInUse(false);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
