import QtQuick
import MerovanTV.Components

// The back control of a title bar: the back arrow and the title logo's back variant.
ActionButton {
    objectName: "bu_voltar"
    text: "Voltar"
    contentItem: Item {
        implicitWidth: row.implicitWidth
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 2
            Image {
                source: AppImages.icon("voltar")
                width: 32
                height: 32
                anchors.verticalCenter: parent.verticalCenter
            }
            Image {
                objectName: "logoTituloBack"
                source: AppImages.imgTituloBack
                height: 24
                fillMode: Image.PreserveAspectFit
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
