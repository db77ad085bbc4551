import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The producer network; the tooltip area shows the selected network's summary.
ScreenPage {
    id: page
    objectName: "ConfiguracaoRede"

    firstFocus: body.list
    title: "Rede de Produtoras"

    controller: ConfiguracaoRedeController {
        id: ctl
        screenData: page.screenData
        onClearFieldFocus: page.forceActiveFocus()
    }

    header: TitleBar {
        title: "Rede de Produtoras"
        leftContent: [
            BackControl { onClicked: ctl.executaPassos("V") }
        ]
    }

    ConfiguracaoListaConteudo {
        id: body
        anchors.fill: parent
        listName: "Redes de produtoras"
        ctl: ctl
        explicacao: "Escolha a rede cujas produtoras o aplicativo vai oferecer."
        placeholderSource: AppImages.icon("produtora")

        Rectangle {
            id: vg_tooltip
            objectName: "vg_tooltip"
            width: parent.width
            height: visible ? lb_tooltip.implicitHeight + 24 : 0
            visible: ctl.lb_tooltip !== ""
            color: "#263238"
            Rectangle {
                width: parent.width
                height: 1
                color: "#40ffffff"
            }
            Label {
                id: lb_tooltip
                objectName: "lb_tooltip"
                x: 12
                y: 12
                width: parent.width - 24
                text: ctl.lb_tooltip
                wrapMode: Text.Wrap
                color: "#e0f2f1"
                font.pixelSize: 15
            }
        }
    }
}
