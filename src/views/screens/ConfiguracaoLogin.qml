import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The login for restricted content: every way out saves (the controller's back rule).
ScreenPage {
    id: page
    objectName: "ConfiguracaoLogin"

    firstFocus: ch_restrito
    title: "Usuário"

    controller: ConfiguracaoLoginController {
        id: ctl
        screenData: page.screenData
        onFocusSenha: {
            semFoco.tomar()
            ti_senha.forceActiveFocus()
        }
        onClearFieldFocus: semFoco.tomar()
    }

    header: TitleBar {
        title: "Configurar"
        leftContent: [
            BackControl { onClicked: ctl.voltarClicked() }
        ]
        actions: [
            Label {
                objectName: "lb_titulo"
                height: parent.height
                rightPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: "Usuário"
                color: "#b0b0b0"
                font.pixelSize: 15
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
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: form.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: form
                x: 20
                y: 16
                width: parent.width - 40
                spacing: 12

                Label {
                    Layout.fillWidth: true
                    text: "Algumas produtoras oferecem conteúdo de acesso restrito. Se você tem um usuário e uma senha, informe-os aqui."
                    wrapMode: Text.Wrap
                    color: "#d0d0d0"
                    font.pixelSize: 15
                }
                CheckBox {
                    id: ch_restrito
                    objectName: "ch_restrito"
                    Layout.fillWidth: true
                    text: "Tenho usuário e senha de acesso restrito"
                    checked: ctl.ch_restrito
                    onToggled: ctl.ch_restrito = checked
                    // Tab reaches it; a tap leaves the focus where it was. Enter toggles it as Space does.
                    focusPolicy: Qt.TabFocus
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: checked
                    Keys.onReturnPressed: { toggle(); toggled() }
                    Keys.onEnterPressed: { toggle(); toggled() }
                    FocusFrame {}
                }
                Label {
                    text: "Usuário"
                    // The field below carries this name for a screen reader.
                    Accessible.ignored: true
                    font.pixelSize: 14
                    color: "#b0b0b0"
                }
                NativeText {
                    id: ti_usuario
                    objectName: "ti_usuario"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    prompt: "Nome de usuário"
                    accessibleName: "Usuário"
                    returnKeyLabel: "next"
                    text: ctl.ti_usuario
                    onTextChanged: ctl.ti_usuario = text
                    onEnter: ctl.ti_usuarioEnter()
                    onBack: ctl.voltarClicked()
                }
                Label {
                    text: "Senha"
                    // The field below carries this name for a screen reader.
                    Accessible.ignored: true
                    font.pixelSize: 14
                    color: "#b0b0b0"
                }
                NativeText {
                    id: ti_senha
                    objectName: "ti_senha"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 40
                    prompt: "Senha"
                    accessibleName: "Senha"
                    displayAsPassword: true
                    returnKeyLabel: "done"
                    text: ctl.ti_senha
                    onTextChanged: ctl.ti_senha = text
                    onEnter: ctl.ti_senhaEnter()
                    onBack: ctl.voltarClicked()
                }
                ConfiguracaoBotaoAvancar {
                    Layout.alignment: Qt.AlignRight
                    Layout.topMargin: 8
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
