import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The settings menu: login, preferred language and producer network with their current values.
ScreenPage {
    id: page
    objectName: "Configuracao"

    firstFocus: menu
    title: "Configurar"

    controller: ConfiguracaoController {
        id: ctl
        screenData: page.screenData
    }

    header: TitleBar {
        title: "Configurar"
        leftContent: [
            BackControl { onClicked: ctl.voltarClicked() }
        ]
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
            ConfiguracaoListView {
                id: menu
                anchors.fill: parent
                accessibleName: "Configurações"
                model: ctl.listagem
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
