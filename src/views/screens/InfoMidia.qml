import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Views

// Information on an on-demand medium.
InfoPage {
    id: page
    objectName: "InfoMidia"

    info: InfoMidiaController {
        id: ctl
        screenData: page.screenData
    }

    names: [
        Label {
            objectName: "lb_midia"
            Layout.fillWidth: true
            text: ctl.lb_midia
            color: page.textColor
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        },
        Label {
            objectName: "lb_midia_mensagem"
            Layout.fillWidth: true
            text: ctl.lb_midia_mensagem
            color: page.textColor
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
    ]
}
