#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long the event loop was held at most (the thread that runs all logic busy, so that a screen
// would freeze): a precise timer asks for a turn every PERIOD_MS and the lateness of each turn is
// the time the loop was held.
class LoopWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int PERIOD_MS = 50;

    explicit LoopWatch(QObject* parent = nullptr);

    qint64 longestHeldMs() const { return m_longestHeldMs; }

private:
    void turn();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTurnMs = 0;
    qint64 m_longestHeldMs = 0;
};
