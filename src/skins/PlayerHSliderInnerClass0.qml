import QtQuick
import QtQuick.Controls

// The slider's data tip: a label on a small panel.
Rectangle {
    property alias text: label.text

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 6
    radius: 3
    color: "#e0202020"
    border.width: 1
    border.color: "#808080"

    Label {
        id: label
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 13
    }
}
