/*
 * A one-second timer on the event loop stamps the time, and a separate thread compares that stamp
 * with the clock twice a second, ending the process once the stamp is older than the limit.
 */
#include "LoopWatchdog.h"

#include <QDateTime>
#include <chrono>
#include <cstdio>
#include <cstdlib>

LoopWatchdog::LoopWatchdog(int limitSeconds) : m_limitSeconds(limitSeconds) {
    m_lastBeatMs = QDateTime::currentMSecsSinceEpoch();
    m_beat.setInterval(1000);
    QObject::connect(&m_beat, &QTimer::timeout,
                     [this] { m_lastBeatMs = QDateTime::currentMSecsSinceEpoch(); });
    m_beat.start();
    m_thread = std::thread([this] { watch(); });
}

LoopWatchdog::~LoopWatchdog() {
    m_stop = true;
    m_thread.join();
}

void LoopWatchdog::watch() {
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const qint64 silentMs = QDateTime::currentMSecsSinceEpoch() - m_lastBeatMs;
        if (silentMs > qint64(m_limitSeconds) * 1000) {
            std::fprintf(stdout, "FAIL hang: the event loop has not turned for %lld s\n",
                         static_cast<long long>(silentMs / 1000));
            // _Exit runs no destructors and flushes no stdio buffers, so the message has to be
            // flushed first.
            std::fflush(stdout);
            std::_Exit(1);
        }
    }
}
