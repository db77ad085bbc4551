#pragma once

#include <QObject>

// A one-shot or repeating timer whose source of time is a TimeSource: the real event loop, or a
// manual clock in tests. It emits timeout() on the thread that owns it.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override = default;

    virtual void start(qint64 intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    qint64 interval() const { return m_interval; }

signals:
    void timeout();

protected:
    bool m_singleShot = false;
    qint64 m_interval = 0;
};
