import QtQuick
import QtQuick.Controls
import MerovanTV.Components

// The advance button of the settings and first-run screens (bu_avancar): its label, then iconAvancar.
// Enter and Space press it.
Button {
    id: button
    objectName: "bu_avancar"
    text: "Avançar"
    font.pixelSize: 17
    implicitHeight: 52
    Accessible.name: text
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()

    FocusFrame {}

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.enabled ? "white" : "#808080"
            }
            Image {
                objectName: "iconAvancar"
                anchors.verticalCenter: parent.verticalCenter
                width: 28
                height: 28
                source: AppImages.icon("avancar")
                fillMode: Image.PreserveAspectFit
            }
        }
    }
}
