import QtQuick
import QtQuick.Controls

// A title-bar button: always the full height of the bar holding it, an optional icon and an optional
// label, no behaviour of its own beyond clicked().
AbstractButton {
    id: button

    property url iconSource
    property string label
    property color labelColor: "white"

    height: parent ? parent.height : 48
    implicitWidth: Math.max(48, content.implicitWidth + 16)
    focusPolicy: Qt.NoFocus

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
