#pragma once

#include <QTimer>
#include <atomic>
#include <thread>

// Ends the process with status 1 when the GUI thread's event loop has not turned for a while: a frozen
// client draws nothing and answers nothing, and no timer of its own would notice.
class LoopWatchdog {
public:
    explicit LoopWatchdog(int limitSeconds);
    ~LoopWatchdog();

private:
    void watch();

    const int m_limitSeconds;
    QTimer m_beat;
    std::atomic<qint64> m_lastBeatMs{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
