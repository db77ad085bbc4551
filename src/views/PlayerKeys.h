#pragma once

class Device;
class PlayerBase;

// What a key does on the player screen, as viewers know it from desktop players: F or F11 full screen
// (a desktop's; a phone-sized display is always full screen here), a back key first leaves that full
// screen, Space or K play and pause (on a channel: stop and watch live again), the arrows left and right
// jump SEEK_SECONDS in a medium, up and down change the sound level, M mutes. Tab and Shift+Tab from the
// picture go to the bars' controls (the first, the last); a back key with one of them focused gives the
// focus back to the picture, so that the next back key does what it does on the picture. Any other key,
// and a key whose action cannot be done (a jump on a channel), is left to the rest of the window (a
// focused control takes its own keys before these: Space and Enter press it, a slider takes its arrows).
class PlayerKeys {
public:
    enum class Action {
        None,
        ToggleFullScreen,
        LeaveFullScreen,
        PlayPause,
        SeekBack,
        SeekForward,
        VolumeUp,
        VolumeDown,
        ToggleMute,
        FocusControls,
        FocusControlsBackwards,
        FocusPicture,
    };

    static constexpr double SEEK_SECONDS = 10;

    // backKey: whether the key counts as back (Device::isBackKey); desktop: the display is not
    // phone-sized; fullScreen: the window is full screen; controlFocused: one of the player's controls
    // has the keyboard focus (else the picture has it).
    static Action actionOf(int key, bool backKey, bool desktop, bool fullScreen, bool controlFocused = false);
    // Does the action with the player (may be null while none is made) and the display; false when
    // there was nothing to do it on. The focus moves are the page's: true, with nothing done here.
    static bool run(Action action, PlayerBase* player, Device* display);
    // Whether the action is something done to the player (what the viewer then sees the bars for).
    static bool actsOnPlayer(Action action);
    // Whether the action moves the keyboard focus between the picture and the controls.
    static bool movesFocus(Action action);

private:
    static bool playPause(PlayerBase* player);
    static bool seek(PlayerBase* player, double seconds);
};
