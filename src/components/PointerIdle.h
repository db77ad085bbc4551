#pragma once

#include <QObject>
#include <functional>

class Timer;

// The pointer over a playing video: hidden HIDE_MS after it last moved, so that it does not sit on the
// picture; shown again the moment it moves. It hides only while `playing` says so (a paused or loading
// player keeps it, as its controls are what the viewer is after).
class PointerIdle : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 HIDE_MS = 2000;

    explicit PointerIdle(std::function<bool()> playing, QObject* parent = nullptr);

    bool hidden() const { return m_hidden; }
    // The pointer moved: shown, and the wait to hide it starts again.
    void moved();
    // Nothing more to hide it for (the player stops): shown, and no wait runs.
    void stop();

signals:
    void hiddenChanged();

private:
    void timeout();
    void setHidden(bool hidden);

    std::function<bool()> m_playing;
    Timer* m_timer = nullptr;
    bool m_hidden = false;
};
