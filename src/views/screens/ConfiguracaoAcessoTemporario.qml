import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The temporary access code that opens one producer.
ScreenPage {
    id: page
    objectName: "ConfiguracaoAcessoTemporario"

    firstFocus: ti_senha_acesso_temporario
    title: "Acesso Temporário"

    controller: ConfiguracaoAcessoTemporarioController {
        id: ctl
        screenData: page.screenData
        onFocusField: ti_senha_acesso_temporario.forceActiveFocus()
        onClearFieldFocus: semFoco.tomar()
    }

    header: TitleBar {
        title: "Acesso Temporário"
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
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: form.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: form
                x: 20
                y: 20
                width: parent.width - 40
                spacing: 14

                Image {
                    objectName: "iconRede"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 96
                    source: AppImages.icon("rede")
                    fillMode: Image.PreserveAspectFit
                }
                Label {
                    Layout.fillWidth: true
                    text: "Informe o código de acesso temporário que você recebeu da produtora."
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: 17
                }
                Label {
                    Layout.fillWidth: true
                    text: "Letras e números; espaços e traços são ignorados."
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: "#b0b0b0"
                    font.pixelSize: 14
                }
                NativeText {
                    id: ti_senha_acesso_temporario
                    objectName: "ti_senha_acesso_temporario"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 44
                    prompt: "Código de acesso"
                    returnKeyLabel: "done"
                    onTextChanged: ctl.ti_senha_acesso_temporario = text
                    // The screen rewrites the code (cleaned) after the user typed it.
                    Binding on text {
                        value: ctl.ti_senha_acesso_temporario
                    }
                    onEnter: ctl.bu_avancarClicked()
                    onBack: ctl.voltarClicked()
                }
                Rectangle {
                    objectName: "separador"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: "#40ffffff"
                }
                ConfiguracaoBotaoAvancar {
                    objectName: "bu_avancar"
                    Layout.alignment: Qt.AlignRight
                    onClicked: ctl.bu_avancarClicked()
                }
            }
        }
    }
    ConfiguracaoSemFoco { id: semFoco }
    BusyRing {
        objectName: "bi_busy"
        anchors.centerIn: parent
        running: ctl.bi_busy
        visible: ctl.bi_busy
    }
}
