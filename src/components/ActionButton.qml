import QtQuick
import QtQuick.Controls

// A title-bar button: always the full height of the bar holding it, an optional icon and an optional
// label, no behaviour of its own beyond clicked(). Its text is what a screen reader says and, on an
// icon-only button, its tooltip. Tab reaches it but a tap does not take the focus (the search field keeps
// the soft keyboard); Enter and Space press it.
AbstractButton {
    id: button

    property url iconSource
    property string label
    property color labelColor: "white"

    height: parent ? parent.height : 48
    implicitWidth: Math.max(48, content.implicitWidth + 16)
    focusPolicy: Qt.TabFocus
    text: label

    Accessible.role: Accessible.Button
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    IconToolTip {
        target: button
        shown: button.label === ""
    }
    FocusFrame {}

    contentItem: Item {
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Image {
                objectName: button.objectName + "_icon"
                visible: button.iconSource.toString() !== ""
                source: button.iconSource
                width: 32
                height: 32
                sourceSize: Qt.size(width * Screen.devicePixelRatio, height * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectFit
                anchors.verticalCenter: parent.verticalCenter
            }
            Label {
                visible: button.label !== ""
                text: button.label
                color: button.labelColor
                font.pixelSize: 15
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: Rectangle {
        color: button.pressed ? "#40ffffff" : "transparent"
    }
}
