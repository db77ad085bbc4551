import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The first-run wizard's last screen: its advance stores the choices.
ScreenPage {
    id: page
    objectName: "AssistenteInicialFim"

    firstFocus: advance
    title: "Tudo pronto"

    controller: AssistenteInicialFimController {
        id: ctl
        screenData: page.screenData
        onClearFieldFocus: page.forceActiveFocus()
    }

    header: TitleBar {
        title: "Tudo pronto"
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
        AssistenteSplash {
            Layout.fillWidth: true
            Layout.preferredHeight: 220
        }
        Image {
            objectName: "imgOk"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            source: AppImages.icon("ok")
            fillMode: Image.PreserveAspectFit
        }
        Label {
            Layout.fillWidth: true
            Layout.margins: 20
            text: "Configuração concluída!"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 22
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: "Toque em Avançar para guardar suas escolhas e começar. Você pode mudá-las depois em Configurar."
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#d0d0d0"
            font.pixelSize: 16
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyRing {
                objectName: "bi_busy"
                anchors.centerIn: parent
                running: ctl.bi_busy
                visible: ctl.bi_busy
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 68
            color: "#141414"
            ConfiguracaoBotaoAvancar {
                id: advance
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                onClicked: ctl.bu_avancarClicked()
            }
        }
    }
}
