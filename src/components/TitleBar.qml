import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The screens' title bar: a left area (logo, or back control and logo), a title, and action buttons on
// the right, each as high as the bar. A screen reader meets it as one tool bar holding the screen's
// heading and the bar's buttons.
ToolBar {
    id: bar

    property alias leftContent: left.data
    property alias actions: right.data
    property string title: ""
    property color textColor: "white"

    height: 52
    Material.background: "#1f1f1f"
    Accessible.role: Accessible.ToolBar
    Accessible.name: "Barra de título"

    Row {
        id: left
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        spacing: 4
    }
    Label {
        objectName: "titulo"
        anchors.left: left.right
        anchors.right: right.left
        anchors.leftMargin: 8
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        Accessible.role: Accessible.Heading
        Accessible.name: text
        color: bar.textColor
        font.pixelSize: 18
        font.bold: true
        elide: Text.ElideRight
    }
    Row {
        id: right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
    }
}
