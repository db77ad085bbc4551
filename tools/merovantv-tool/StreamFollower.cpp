/*
 * Keeps a picture total across stream changes and a sound baseline per stream, both brought up to
 * date when the player signals a change of stream.
 */
#include "StreamFollower.h"

#include "components/PlayerBase.h"

StreamFollower::StreamFollower(PlayerBase& player, std::function<void(VideoStream& stream)> wire)
    : m_player(player), m_wire(std::move(wire)) {
    connect(&m_player, &PlayerBase::streamChanged, this, &StreamFollower::follow);
}

qint64 StreamFollower::frames() const {
    return m_frames + (m_stream ? m_stream->framesPresented() : 0);
}

std::optional<qint64> StreamFollower::soundPlayed() {
    if (!m_stream)
        return std::nullopt;
    if (m_soundBaseline < 0) {
        m_soundBaseline = m_stream->soundBlocksPlayed();
        return std::nullopt;
    }
    return m_stream->soundBlocksPlayed() - m_soundBaseline;
}

void StreamFollower::follow() {
    // The outgoing stream's pictures are added before the pointer moves on, or frames() would lose
    // them.
    if (m_stream)
        m_frames += m_stream->framesPresented();
    m_stream = m_player.stream();
    // Makes the next soundPlayed() take a fresh baseline from the new stream.
    m_soundBaseline = -1;
    if (m_stream)
        m_wire(*m_stream);
}
