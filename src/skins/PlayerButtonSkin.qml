import QtQuick
import QtQuick.Controls
import MerovanTV.Components

// The look of the players' buttons: the states up, over, down and disabled (drawn at half opacity),
// in greys; a selected toggle button (PlayerToggleButton) takes the same states "AndSelected" in a blue
// tint, so that on and off can be told apart. The label is never tinted. Tab reaches it but a tap does
// not take the focus (the player's keys keep acting on the picture); Enter and Space press it. An
// icon-only button shows its name as a tooltip.
AbstractButton {
    id: button

    property url iconSource
    property int iconSize: 24

    readonly property string skinState: (!enabled ? "disabled" : pressed ? "down" : hovered ? "over" : "up")
                                        + (checked ? "AndSelected" : "")
    readonly property var faceColours: ({
        "up": "#3a3a3a", "over": "#4a4a4a", "down": "#262626", "disabled": "#3a3a3a",
        "upAndSelected": "#1d4e89", "overAndSelected": "#2963a6", "downAndSelected": "#163c6a",
        "disabledAndSelected": "#1d4e89"
    })
    readonly property color faceColour: faceColours[skinState]

    implicitWidth: Math.max(21, content.implicitWidth + 12)
    implicitHeight: Math.max(21, content.implicitHeight + 8)
    opacity: enabled ? 1 : 0.5
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusFrame {}
    IconToolTip {
        shown: button.text === ""
    }

    background: Rectangle {
        objectName: "face"
        radius: 4
        color: button.faceColour
        border.width: 1
        border.color: button.checked ? "#5b9be0" : "#5a5a5a"
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(button.faceColour, 1.25) }
            GradientStop { position: 1; color: button.faceColour }
        }
    }
    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Image {
                visible: button.iconSource.toString() !== ""
                source: button.iconSource
                width: button.iconSize
                height: button.iconSize
                sourceSize: Qt.size(width * 2, height * 2)
                fillMode: Image.PreserveAspectFit
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                visible: text !== ""
                text: button.text
                color: "white"
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
