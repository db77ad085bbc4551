import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Views

// Information on a live channel: what is on now and next.
InfoPage {
    id: page
    objectName: "InfoCanal"

    info: InfoCanalController {
        id: ctl
        screenData: page.screenData
    }

    names: [
        Label {
            objectName: "lb_canal"
            Layout.fillWidth: true
            text: ctl.lb_canal
            color: page.textColor
            font.pixelSize: 18
            font.bold: true
            wrapMode: Text.Wrap
        }
    ]
    details: [
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 6
            text: "Programação"
            color: page.textColor
            font.pixelSize: 16
            font.bold: true
        },
        ProgramaRow {
            objectName: "hg_atual"
            Layout.fillWidth: true
            name: "atual"
            programa: ctl.atual
            textColor: page.textColor
            markColor: ctl.aoVivoFundo
            markTextColor: ctl.aoVivoTexto
        },
        ProgramaRow {
            objectName: "hg_proximo0"
            Layout.fillWidth: true
            name: "proximo0"
            programa: ctl.proximo0
            textColor: page.textColor
            markColor: ctl.aoVivoFundo
            markTextColor: ctl.aoVivoTexto
        },
        ProgramaRow {
            objectName: "hg_proximo1"
            Layout.fillWidth: true
            name: "proximo1"
            programa: ctl.proximo1
            textColor: page.textColor
            markColor: ctl.aoVivoFundo
            markTextColor: ctl.aoVivoTexto
        },
        ProgramaRow {
            objectName: "hg_proximo2"
            Layout.fillWidth: true
            name: "proximo2"
            programa: ctl.proximo2
            textColor: page.textColor
            markColor: ctl.aoVivoFundo
            markTextColor: ctl.aoVivoTexto
        }
    ]
}
