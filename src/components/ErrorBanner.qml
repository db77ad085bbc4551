import QtQuick
import QtQuick.Controls

// The screens' banner lb_error: visible exactly while it holds a text. An error (something failed) is
// red and a screen reader hears it as an alert when it shows, by its text; a notice (how things stand:
// nothing found, a wait) is neutral and read as plain text, since nothing needs the user's attention.
// With an action text the banner offers a control for it (a retry), which emits actionClicked.
Rectangle {
    id: banner

    property string text: ""
    property bool notice: false
    property string actionText: ""
    property string actionName: "bu_acao"
    signal actionClicked()

    objectName: "lb_error"
    visible: text !== ""
    implicitHeight: visible ? Math.max(label.implicitHeight, action.visible ? action.implicitHeight : 0) + 16 : 0
    color: notice ? "#37474f" : "#c62828"
    Accessible.role: notice ? Accessible.StaticText : Accessible.AlertMessage
    Accessible.name: text

    Label {
        id: label
        anchors.left: parent.left
        anchors.right: action.visible ? action.left : parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 8
        text: banner.text
        Accessible.ignored: true
        color: "white"
        wrapMode: Text.Wrap
        font.pixelSize: 15
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Button {
        id: action
        objectName: banner.actionName
        visible: banner.actionText !== ""
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: banner.actionText
        flat: true
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: banner.actionClicked()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        FocusFrame {}
    }
}
