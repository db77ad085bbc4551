/*
 * Holds a player between two pages and ends it on destruction, unless takePlayer() has emptied the
 * pointer first, which leaves the destructor nothing to do.
 */
#include "views/CoveredPlayer.h"

#include "components/PlayerBase.h"
#include "views/Player.h"

#include <utility>

CoveredPlayer::CoveredPlayer(PlayerBase* player, bool canal) : m_player(player), m_canal(canal) {}

CoveredPlayer::~CoveredPlayer() {
    if (!m_player)
        return;
    Player::killPlayer(m_player);
    Player::giveDisplayBack();
}

PlayerBase* CoveredPlayer::takePlayer() {
    return std::exchange(m_player, nullptr);
}

void CoveredPlayer::stopPlayer() {
    Player::killPlayer(takePlayer());
}
