import QtQuick
import MerovanTV.Components

// The look of a SnapHSlider: a track and a thumb drawn as buttons, the states normal and disabled (half
// opacity), and the data tip above the thumb while it is dragged. Its size does not depend on where
// the thumb stands. What the owner draws on the track (the buffer marks) goes into track; the owner may
// write the data tip's text itself (dataTipText). Tab reaches it while it is enabled; a screen reader
// hears it as a slider with its value and range (the names Qt reads them by), and valueText, the value
// as words, as its description; the owner gives its name.
Item {
    id: root

    property SnapHSlider slider
    property string dataTipText: slider ? slider.dataTip : ""
    property string valueText: ""
    readonly property real value: slider ? slider.thumbValue : 0
    readonly property real minimumValue: slider ? slider.minimum : 0
    readonly property real maximumValue: slider ? slider.maximum : 0
    readonly property real stepSize: slider ? slider.stepSize : 0
    readonly property alias track: trackFace
    readonly property alias thumb: thumbFace
    readonly property real thumbSize: 18
    readonly property string skinState: enabled ? "normal" : "disabled"

    implicitWidth: 200
    implicitHeight: Math.max(11, thumbSize)
    enabled: slider ? slider.enabled : false
    opacity: enabled ? 1 : 0.5
    activeFocusOnTab: true
    Accessible.role: Accessible.Slider
    Accessible.description: valueText

    FocusFrame {}

    Rectangle {
        id: trackFace
        objectName: "track"
        x: root.thumbSize / 2
        width: Math.max(0, root.width - root.thumbSize)
        height: 8
        anchors.verticalCenter: parent.verticalCenter
        radius: 2
        color: "#303030"
        border.width: 1
        border.color: "#606060"
    }
    Rectangle {
        id: thumbFace
        objectName: "thumb"
        readonly property string skinState: !root.enabled ? "disabled" : drag.pressed ? "down"
                                          : drag.containsMouse ? "over" : "up"
        width: root.thumbSize
        height: root.thumbSize
        anchors.verticalCenter: parent.verticalCenter
        radius: width / 2
        color: skinState === "down" ? "#9e9e9e" : skinState === "over" ? "#e0e0e0" : "#c8c8c8"
        border.width: 1
        border.color: "#404040"
    }
    // The thumb follows the slider while it can be seen; out of sight (the players' bars slid away) it
    // stays put, since each of its moves would redraw the whole window for nothing. Shown again, it
    // takes the slider's position at once.
    Binding {
        target: thumbFace
        property: "x"
        when: root.visible
        value: (root.slider ? root.slider.thumbPosition : 0) * Math.max(0, root.width - root.thumbSize)
        restoreMode: Binding.RestoreNone
    }
    PlayerHSliderInnerClass0 {
        objectName: "dataTip"
        visible: root.slider !== null && root.slider.changing
        text: root.dataTipText
        x: thumbFace.x + (thumbFace.width - width) / 2
        anchors.bottom: thumbFace.top
        anchors.bottomMargin: 6
    }
    MouseArea {
        id: drag
        anchors.fill: parent
        hoverEnabled: true
        function valueAt(x) {
            const span = root.width - root.thumbSize
            return root.slider.valueAt(span > 0 ? (x - root.thumbSize / 2) / span : 0)
        }
        onPressed: (mouse) => {
            root.slider.beginDrag()
            root.slider.dragTo(valueAt(mouse.x))
        }
        onPositionChanged: (mouse) => {
            if (pressed)
                root.slider.dragTo(valueAt(mouse.x))
        }
        onReleased: root.slider.endDrag()
        onCanceled: root.slider.endDrag()
    }
}
