#include "views/CoveredPlayer.h"

#include "views/Player.h"

#include <utility>

CoveredPlayer::CoveredPlayer(QObject* player, bool canal) : m_player(player), m_canal(canal) {}

CoveredPlayer::~CoveredPlayer() {
    if (!m_player)
        return;
    Player::killPlayer(m_player);
    Player::giveDisplayBack();
}

QObject* CoveredPlayer::takePlayer() {
    return std::exchange(m_player, nullptr);
}

void CoveredPlayer::stopPlayer() {
    Player::killPlayer(takePlayer());
}
