#pragma once

#include "platform/video/VideoStream.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class PlayerBase;

// Follows the engine streams a player shows, one after another (a reconnect, a new format or a seek
// brings a new one): the pictures presented on all of them and the sound played on the current one.
// `wire` is called with each new stream, for the viewing's own notifications of it.
class StreamFollower : public QObject {
public:
    StreamFollower(PlayerBase& player, std::function<void(VideoStream& stream)> wire);

    VideoStream* stream() const { return m_stream; }
    // Pictures presented on every stream so far.
    qint64 frames() const;
    // Sound blocks played on the current stream since the first call for it; none on that first call
    // (it takes the baseline) and without a stream.
    std::optional<qint64> soundPlayed();

private:
    void follow();

    PlayerBase& m_player;
    std::function<void(VideoStream& stream)> m_wire;
    QPointer<VideoStream> m_stream;
    qint64 m_frames = 0;
    qint64 m_soundBaseline = -1;
};
