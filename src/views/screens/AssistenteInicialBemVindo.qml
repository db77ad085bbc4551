import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The first-run wizard's welcome. No back control of its own, and a swipe does nothing here.
ScreenPage {
    id: page
    objectName: "AssistenteInicialBemVindo"

    firstFocus: advance
    title: "Bem-vindo"

    controller: AssistenteInicialBemVindoController {
        id: ctl
        screenData: page.screenData
    }

    header: TitleBar {
        title: "Bem-vindo"
        leftContent: [
            Item {
                width: logo.width + 16
                height: parent.height
                Image {
                    id: logo
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    source: AppImages.imgTitulo
                    height: 24
                    fillMode: Image.PreserveAspectFit
                }
            }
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
            Layout.preferredHeight: 260
        }
        Label {
            Layout.fillWidth: true
            Layout.margins: 20
            text: "Bem-vindo ao MerovanTV Mobile!"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 22
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            text: "Em poucos passos o aplicativo fica pronto: escolha a rede de produtoras que deseja acompanhar e conheça os botões do aplicativo."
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
                visible: ctl.bu_avancar
                onClicked: ctl.bu_avancarClicked()
            }
        }
    }
}
