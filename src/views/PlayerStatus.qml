import QtQuick
import QtQuick.Controls
import MerovanTV.Components

// The players' status: the ring, the status text and the name of what is being opened, on a dark
// plate so that they read on any picture or audio-only logo. Shown centred over the player. A screen
// reader hears it as one text, the status with the name ("Carregando...: Aurora Ao Vivo"), as the
// screens' banners are heard: an error (error) as an alert when it shows, a wait as plain text.
Rectangle {
    id: status

    property alias mode: loadingBar.mode
    property alias percent: loadingBar.percent
    property alias text: lb_info.text
    property alias nome: lb_nome.text
    // The widest the name may take before it is cut.
    property real maxTextWidth: 400
    // The text says what went wrong, and nothing plays.
    property bool error: false

    Accessible.role: error ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: lb_nome.text !== "" ? lb_info.text + ": " + lb_nome.text : lb_info.text

    width: column.width + 40
    height: column.height + 32
    radius: 10
    color: "#b0000000"

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 12
        LoadingBar {
            id: loadingBar
            objectName: "loadingBar"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            // An error text alone: no empty place of a ring above it.
            visible: mode !== LoadingBar.HIDE
        }
        Label {
            id: lb_info
            objectName: "lb_info"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 18
            Accessible.ignored: true
        }
        Label {
            id: lb_nome
            objectName: "lb_nome"
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            width: Math.min(implicitWidth, status.maxTextWidth)
            visible: text !== ""
            color: "#d0d0d0"
            font.pixelSize: 15
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
