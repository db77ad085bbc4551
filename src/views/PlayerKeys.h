#pragma once

class Device;
class PlayerBase;

// What a key does on the player screen, as viewers know it from desktop players: F or F11 full screen
// (a desktop's; a phone-sized display is always full screen here), a back key first leaves that full
// screen, Space or K play and pause (on a channel: stop and watch live again), the arrows left and right
// jump SEEK_SECONDS in a medium, up and down change the sound level, M mutes. Any other key, and a key
// whose action cannot be done (a jump on a channel), is left to the rest of the window.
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
    };

    static constexpr double SEEK_SECONDS = 10;

    // backKey: whether the key counts as back (Device::isBackKey); desktop: the display is not
    // phone-sized; fullScreen: the window is full screen.
    static Action actionOf(int key, bool backKey, bool desktop, bool fullScreen);
    // Does the action with the player (may be null while none is made) and the display; false when
    // there was nothing to do it on.
    static bool run(Action action, PlayerBase* player, Device* display);
    // Whether the action is something done to the player (what the viewer then sees the bars for).
    static bool actsOnPlayer(Action action);

private:
    static bool playPause(PlayerBase* player);
    static bool seek(PlayerBase* player, double seconds);
};
