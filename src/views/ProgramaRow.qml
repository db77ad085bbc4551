import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One programme row of the channel information: hour, description and live mark. A hidden row or mark
// takes no room.
RowLayout {
    id: row

    // lb_<name>Hora, lb_<name>Descricao, lb_<name>AoVivo
    property string name
    property var programa: ({})
    property color textColor: "white"
    property color markColor: "#E50000"
    property color markTextColor: "#FFFFFF"

    visible: programa.visivel === true
    spacing: 10

    Label {
        objectName: "lb_" + row.name + "Hora"
        Layout.preferredWidth: 56
        Layout.alignment: Qt.AlignTop
        text: row.programa.hora || ""
        color: row.textColor
        font.pixelSize: 15
        font.bold: true
    }
    Label {
        objectName: "lb_" + row.name + "Descricao"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: row.programa.descricao || ""
        color: row.textColor
        font.pixelSize: 15
        wrapMode: Text.Wrap
    }
    Rectangle {
        objectName: "lb_" + row.name + "AoVivo"
        visible: row.programa.aoVivo === true
        Layout.alignment: Qt.AlignTop
        implicitWidth: mark.implicitWidth + 12
        implicitHeight: mark.implicitHeight + 4
        radius: 3
        color: row.markColor
        Label {
            id: mark
            anchors.centerIn: parent
            text: "AO VIVO"
            color: row.markTextColor
            font.pixelSize: 12
            font.bold: true
        }
    }
}
