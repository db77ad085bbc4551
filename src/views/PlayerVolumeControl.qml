import QtQuick
import QtQuick.Controls
import MerovanTV.Components
import MerovanTV.Skins

// The sound controls of both players' bars: the mute button and the level slider, bound to the one
// PlayerVolume. Tab reaches both, a tap focuses neither (the player's keys keep acting on the picture);
// the focused slider takes left and right. Using either is the player's user activity (used), which
// keeps the bars shown.
Row {
    id: control

    // The slider shows where the bar has room for it; the mute button always.
    property bool sliderShown: true

    // Held by the pointer: the level being dragged, the button pressed.
    readonly property bool inUse: muteButton.pressed || levelSlider.pressed

    signal used()

    spacing: 6

    PlayerButtonSkin {
        id: muteButton
        objectName: "bu_mudo"
        anchors.verticalCenter: parent.verticalCenter
        iconSource: AppImages.icon(PlayerVolume.audible > 0 ? "som" : "mudo")
        iconSize: 24
        checked: PlayerVolume.muted
        Accessible.role: Accessible.Button
        Accessible.name: "Sem som"
        Accessible.checkable: true
        Accessible.checked: PlayerVolume.muted
        onClicked: {
            PlayerVolume.toggleMute()
            control.used()
        }
    }
    Slider {
        id: levelSlider
        objectName: "hs_volume"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.sliderShown
        width: 96
        from: 0
        to: 1
        stepSize: PlayerVolume.stepSize
        value: PlayerVolume.level
        opacity: PlayerVolume.muted ? 0.5 : 1
        focusPolicy: Qt.TabFocus
        // The range by the names a screen reader's value interface reads.
        readonly property real minimumValue: from
        readonly property real maximumValue: to
        Accessible.name: "Volume"
        Accessible.description: Math.round(PlayerVolume.level * 100) + "%" + (PlayerVolume.muted ? ", sem som" : "")
        onMoved: {
            PlayerVolume.level = value
            control.used()
        }
        onPressedChanged: control.used()
        FocusFrame {}
    }
}
