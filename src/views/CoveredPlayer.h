#pragma once

#include "components/PlayerBase.h"

#include <QObject>
#include <QPointer>

// What a player screen's stack entry keeps while another screen covers it and its page is gone: the
// player that plays on (audio-only content) and which view it had. The entry destroys it when it leaves
// the stack; a player still held then is stopped and the display given back. The page built when the
// entry returns to the top takes the player up again and counts as covered.
class CoveredPlayer : public QObject {
    Q_OBJECT
public:
    // player may be null: the screen was covered and its player did not survive it.
    CoveredPlayer(PlayerBase* player, bool canal);
    ~CoveredPlayer() override;

    PlayerBase* player() const { return m_player; }
    bool canal() const { return m_canal; }
    // Hands the player to the page that takes it up; it no longer goes with this object.
    PlayerBase* takePlayer();
    // Another player screen starts: this player gives way, the display stays as the new one has it.
    void stopPlayer();

private:
    QPointer<PlayerBase> m_player;
    bool m_canal = false;
};
