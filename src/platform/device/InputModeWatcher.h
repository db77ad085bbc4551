#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

// Tells whether the viewer is moving through a window with the keyboard (or a remote) rather than a
// pointer: a key press turns keyboard use on, a mouse press or a touch turns it off. The focus
// indicator shows only in keyboard use, so that a tap does not leave a frame around what it touched.
class InputModeWatcher : public QObject {
    Q_OBJECT
public:
    explicit InputModeWatcher(QObject* parent = nullptr) : QObject(parent) {}
    void watch(QWindow* window);

    bool keyboardInUse() const { return m_keyboard; }

signals:
    void keyboardInUseChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setKeyboardInUse(bool on);

    QPointer<QWindow> m_window;
    bool m_watching = false;
    bool m_keyboard = false;
};
