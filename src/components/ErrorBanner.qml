import QtQuick
import QtQuick.Controls

// The screens' error banner lb_error: visible exactly while it holds a text. A screen reader hears it
// as an alert when it shows, by its text.
Rectangle {
    id: banner

    property string text: ""

    objectName: "lb_error"
    visible: text !== ""
    implicitHeight: visible ? label.implicitHeight + 16 : 0
    color: "#c62828"
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Label {
        id: label
        anchors.fill: parent
        anchors.margins: 8
        text: banner.text
        Accessible.ignored: true
        color: "white"
        wrapMode: Text.Wrap
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
