import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// One programme row of the channel information: hour, description and live mark. A hidden row or mark
// takes no room. A screen reader hears the row as one text: the hour and the description, and "Ao vivo"
// after it while the programme is on.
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
    Accessible.role: Accessible.StaticText
    Accessible.name: (programa.hora || "") + " " + (programa.descricao || "")
    Accessible.description: programa.aoVivo === true ? "Ao vivo" : ""

    Label {
        objectName: "lb_" + row.name + "Hora"
        Layout.preferredWidth: 56
        Layout.alignment: Qt.AlignTop
        text: row.programa.hora || ""
        color: row.textColor
        font.pixelSize: 15
        font.bold: true
        Accessible.ignored: true
    }
    Label {
        objectName: "lb_" + row.name + "Descricao"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: row.programa.descricao || ""
        color: row.textColor
        font.pixelSize: 15
        wrapMode: Text.Wrap
        Accessible.ignored: true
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
            Accessible.ignored: true
            color: row.markTextColor
            font.pixelSize: 12
            font.bold: true
        }
    }
}
