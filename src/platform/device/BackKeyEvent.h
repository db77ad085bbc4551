#pragma once

#include <QObject>

// One press or release of the device's back key, handed to the listeners before the default action
// runs; a listener that handles the key itself prevents the default.
class BackKeyEvent : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool released READ released CONSTANT)
    Q_PROPERTY(bool defaultPrevented READ defaultPrevented)
public:
    explicit BackKeyEvent(bool released, QObject* parent = nullptr) : QObject(parent), m_released(released) {}

    bool released() const { return m_released; }
    bool defaultPrevented() const { return m_prevented; }
    Q_INVOKABLE void preventDefault() { m_prevented = true; }

private:
    bool m_released;
    bool m_prevented = false;
};
