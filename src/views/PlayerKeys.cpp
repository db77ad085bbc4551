/*
 * Turns a key press into something done, in two steps. actionOf picks an action from the key and
 * the state passed to it and changes nothing; run then carries the action out on the player, the
 * shared sound level or the display. A false from run means the key was not used. The focus moves
 * pass through run untouched, and movesFocus lets a caller pick them out.
 */
#include "views/PlayerKeys.h"

#include "components/PlayerCanal.h"
#include "components/PlayerMidia.h"
#include "components/PlayerVolume.h"
#include "platform/device/Device.h"

PlayerKeys::Action PlayerKeys::actionOf(int key, bool backKey, bool desktop, bool fullScreen,
                                        bool controlFocused) {
    // Tested before full screen, so in a desktop's full screen window with a control focused the
    // first back key gives FocusPicture and the next, now from the picture, LeaveFullScreen.
    if (backKey && controlFocused)
        return Action::FocusPicture;
    // Returns in either case, so a key that counts as back never reaches the switch, whatever its
    // code.
    if (backKey)
        return desktop && fullScreen ? Action::LeaveFullScreen : Action::None;
    switch (key) {
    case Qt::Key_Tab:
        return controlFocused ? Action::None : Action::FocusControls;
    case Qt::Key_Backtab:
        return controlFocused ? Action::None : Action::FocusControlsBackwards;
    case Qt::Key_F:
    case Qt::Key_F11:
        return desktop ? Action::ToggleFullScreen : Action::None;
    case Qt::Key_Space:
    case Qt::Key_K:
        return Action::PlayPause;
    case Qt::Key_Left:
        return Action::SeekBack;
    case Qt::Key_Right:
        return Action::SeekForward;
    case Qt::Key_Up:
        return Action::VolumeUp;
    case Qt::Key_Down:
        return Action::VolumeDown;
    case Qt::Key_M:
        return Action::ToggleMute;
    default:
        return Action::None;
    }
}

// A null player is fine: the casts in playPause and seek then give null and the result is false.
// The two full screen actions need a display.
bool PlayerKeys::run(Action action, PlayerBase* player, Device* display) {
    switch (action) {
    case Action::None:
        return false;
    case Action::ToggleFullScreen:
        display->setFullScreen(!display->fullScreen());
        return true;
    case Action::LeaveFullScreen:
        display->setFullScreen(false);
        return true;
    case Action::PlayPause:
        return playPause(player);
    case Action::SeekBack:
        return seek(player, -SEEK_SECONDS);
    case Action::SeekForward:
        return seek(player, SEEK_SECONDS);
    case Action::VolumeUp:
        // The level belongs to the shared PlayerVolume, so the sound keys work and count as used
        // even while there is no player.
        PlayerVolume::instance()->step(1);
        return true;
    case Action::VolumeDown:
        PlayerVolume::instance()->step(-1);
        return true;
    case Action::ToggleMute:
        PlayerVolume::instance()->toggleMute();
        return true;
    case Action::FocusControls:
    case Action::FocusControlsBackwards:
    case Action::FocusPicture:
        return true;
    }
    // Reached only by a value outside the enum, as every enumerator returns above.
    return false;
}

// Defined by exclusion: a new Action counts as acting on the player unless it is ruled out here.
// The sound actions count too.
bool PlayerKeys::actsOnPlayer(Action action) {
    return action != Action::None && action != Action::ToggleFullScreen &&
           action != Action::LeaveFullScreen && !movesFocus(action);
}

bool PlayerKeys::movesFocus(Action action) {
    return action == Action::FocusControls || action == Action::FocusControlsBackwards ||
           action == Action::FocusPicture;
}

// The same as the play control: a medium pauses and plays on (once it may: the button is enabled); a
// channel stops, and starts again from what is live now, as there is nothing to pause on a broadcast.
bool PlayerKeys::playPause(PlayerBase* player) {
    if (auto* midia = qobject_cast<PlayerMidia*>(player)) {
        if (!midia->bu_conectar_enabled())
            return false;
        midia->bu_conectar_click();
        return true;
    }
    if (auto* canal = qobject_cast<PlayerCanal*>(player)) {
        canal->bu_conectar_click();
        return true;
    }
    return false;
}

// Negative seconds jump back: SeekBack passes -10. A channel, a null player or a medium whose
// hs_time is not enabled gives false.
bool PlayerKeys::seek(PlayerBase* player, double seconds) {
    auto* midia = qobject_cast<PlayerMidia*>(player);
    if (!midia || !midia->hs_time_enabled())
        return false;
    midia->seekBy(seconds);
    return true;
}
