#pragma once

#include "platform/time/Timer.h"

class ManualTimeSource;

// Timer driven by a ManualTimeSource.
class ManualTimer : public Timer {
    Q_OBJECT
public:
    ManualTimer(ManualTimeSource* source, QObject* parent);
    ~ManualTimer() override;
    void start(qint64 intervalMs) override;
    void stop() override;
    bool isActive() const override { return m_active; }

    // Called by the source when the timer falls due.
    void fire();

private:
    ManualTimeSource* m_source;
    bool m_active = false;
};
