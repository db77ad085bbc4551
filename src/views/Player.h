#pragma once

#include "components/PlayerBase.h"
#include "views/PlayerKeys.h"
#include "views/ScreenController.h"

#include <QMetaObject>
#include <QPointer>

class CoveredPlayer;

// The screen that plays the selected channel or medium: no action bar, a transparent background, one
// player component (PlayerCanal for an item with a cd_canal, else PlayerMidia). On a phone-sized display
// it is made once the display is full screen and turned to the rotated-right landscape orientation, given
// back when it goes; on a desktop's it plays in the window as the user sized it, and the viewer turns the
// window's full screen on and off (F, F11, a double click on the picture), left again with the screen.
// The player's keys (PlayerKeys) act while this is the active screen. Audio-only content keeps playing
// while another screen covers this one.
//
// Only the top screen exists on the stack, so a covered player screen's page is gone: what the screen
// keeps while covered (its player, and that it was covered) its stack entry keeps as a CoveredPlayer,
// taken up again by the page built when the entry returns to the top. An entry taken off the stack
// while covered destroys it, and with it the player it held.
class Player : public ScreenController {
    Q_OBJECT
    QML_NAMED_ELEMENT(PlayerController)
    // The player component the page shows (PlayerCanal or PlayerMidia), or null.
    Q_PROPERTY(QObject* videoPlayer READ videoPlayer NOTIFY videoPlayerChanged)
    // Which view the page gives it: the live one for a channel.
    Q_PROPERTY(bool canal READ canal NOTIFY videoPlayerChanged)
    // Waiting for the display to turn before the player is made.
    Q_PROPERTY(bool rotating READ rotating NOTIFY rotatingChanged)
    // The selected item's name, for the wait before its player is made.
    Q_PROPERTY(QString lb_nome READ lb_nome CONSTANT)
public:
    static inline const QString NAME = QStringLiteral("Player");
    static inline const QString NOTHING_SELECTED = QStringLiteral("Nenhum canal ou mídia foi escolhido.");

    // Pushes the player screen for Brivane::canalMidiaSelecionado. It comes at once, without a slide:
    // the display turns to landscape anyway, and the picture is not kept waiting for an animation.
    static bool open();

    explicit Player(QObject* parent = nullptr);
    ~Player() override;

    QObject* videoPlayer() const;
    bool canal() const { return m_canal; }
    bool rotating() const { return bool(m_waitOrientation); }
    QString lb_nome() const;
    bool telaDesativada() const { return m_telaDesativada; }

    // Stops and removes the player, gives the display back (default orientation, not full screen); the
    // link flow calls it (through the stack's stop request) before it clears the stack.
    Q_INVOKABLE void kill();
    // The player's "backClick": leaves, but only while this screen is the active one.
    Q_INVOKABLE void player_backClick();
    // A key pressed on the page (Qt::Key), with the picture or one of the player's controls focused:
    // whether the player screen took it (PlayerKeys); a key it leaves goes on to the window (a back key
    // that did not leave full screen goes back). A key that moves the focus asks the page to.
    Q_INVOKABLE bool playerKey(int key, bool controlFocused = false);
    // A double click on the picture: a desktop's window goes full screen or back (nothing on a phone).
    Q_INVOKABLE void toggleFullScreen();

signals:
    void videoPlayerChanged();
    void rotatingChanged();
    // The keyboard focus is to go to the first (backwards: the last) of the player's controls, or back
    // to the picture, where the player's keys act.
    void controlsFocusAsked(bool backwards);
    void pictureFocusAsked();

protected:
    void onBuild() override;
    void onActivate() override;
    void onDeactivate() override;
    void onStopRequested() override { kill(); }

private:
    friend class CoveredPlayer;

    void carregaVideo();
    bool askFocus(PlayerKeys::Action action);
    void onRemove();
    void stopWaitingForOrientation();
    bool entryCovered() const;
    qsizetype entryIndex() const { return m_depth - 1; }
    CoveredPlayer* keptByEntry() const;
    void handToEntry();
    void takeUpFromEntry();
    void dropFromEntry(PlayerBase* player);
    void stopPlayersKeptBelow();
    static void killPlayer(PlayerBase* player);
    static void giveDisplayBack();
    static void leaveDesktopFullScreen();

    QPointer<PlayerBase> m_videoPlayer;
    bool m_canal = false;
    bool m_telaDesativada = false;
    // The stack depth of this screen's entry, to tell a screen covered from one taken off.
    int m_depth = 0;
    // The player was handed to the entry, which now decides when it goes.
    bool m_handedOver = false;
    QMetaObject::Connection m_waitOrientation;
    // The display was turned to full screen landscape for this screen and is to be given back.
    bool m_displayTaken = false;
};
