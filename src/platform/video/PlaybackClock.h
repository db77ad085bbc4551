#pragma once

#include <QtGlobal>

// The playhead in media milliseconds. While running it moves with the monotonic clock of
// platform/time; when sound plays, the engine makes it follow the sound device instead.
class PlaybackClock {
public:
    qint64 position() const;
    bool isRunning() const { return m_running; }
    // Puts the playhead at a media time, running or not.
    void setPosition(qint64 mediaMs);
    void start();
    void stop();
    // The sound device says mediaMs is being heard now.
    void follow(qint64 mediaMs);
    // How far the playhead may stray from the sound before it is eased back, and beyond which it
    // jumps to the sound at once.
    static constexpr qint64 kMaxDriftMs = 10;
    static constexpr qint64 kResyncMs = 150;

private:
    static qint64 now();

    bool m_running = false;
    qint64 m_anchorMedia = 0;
    qint64 m_anchorClock = 0;
};
