import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// Producer search.
ScreenPage {
    id: page
    objectName: "Pesquisa"

    firstFocus: producers
    title: "Pesquisar"

    controller: PesquisaController {
        id: ctl
        screenData: page.screenData
        onFocusField: ti_pesquisar.forceActiveFocus()
        onClearFieldFocus: focusSink.forceActiveFocus()
    }

    header: TitleBar {
        leftContent: [
            BackControl { onClicked: ctl.voltarClicked() }
        ]
        actions: [
            Item {
                width: page.width - 150
                height: parent.height
                NativeText {
                    id: ti_pesquisar
                    objectName: "ti_pesquisar"
                    anchors.fill: parent
                    anchors.topMargin: 10
                    anchors.bottomMargin: 10
                    prompt: "Nome da produtora"
                    returnKeyLabel: "search"
                    text: ctl.ti_pesquisar
                    onTextChanged: ctl.ti_pesquisar = text
                    onEnter: ctl.bu_pesquisarClicked()
                    onBack: ctl.voltarClicked()
                }
            },
            ActionButton {
                objectName: "bu_pesquisar"
                text: "Pesquisar"
                iconSource: AppImages.icon("pesquisar")
                onClicked: ctl.bu_pesquisarClicked()
            }
        ]
    }

    // Takes the focus from the text field, which takes the keyboard away.
    Item {
        id: focusSink
        objectName: "focusSink"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            Layout.fillWidth: true
            text: ctl.lb_error
            notice: ctl.lb_notice
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            ProducerList {
                id: producers
                anchors.fill: parent
                accessibleName: "Produtoras encontradas"
                model: ctl.listagem
                selectedIndex: ctl.listagemIndex
                onRowTapped: (row) => ctl.listagemTapped(row)
            }
            BusyRing {
                objectName: "bi_busy"
                anchors.centerIn: parent
                running: ctl.bi_busy
                visible: ctl.bi_busy
            }
        }
    }
}
