#pragma once

#include "platform/time/Timer.h"

#include <QTimer>

// Timer on a QTimer of the event loop.
class RealTimer : public Timer {
    Q_OBJECT
public:
    explicit RealTimer(QObject* parent);
    void start(qint64 intervalMs) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
};
