import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The guide to the application's buttons and the link to more information on the service's site.
ScreenPage {
    id: page
    objectName: "Ajuda"

    firstFocus: ctl.assistente ? advance : maisInformacoesLink
    title: "Ajuda"

    controller: AjudaController {
        id: ctl
        screenData: page.screenData
        onClearFieldFocus: page.forceActiveFocus()
    }

    header: TitleBar {
        title: "Ajuda"
        leftContent: [
            BackControl { onClicked: ctl.executaPassos("V") }
        ]
    }

    // The buttons of the application, each with what it does.
    readonly property var botoes: [
        { icone: "ajuda", nome: "Ajuda", texto: "Abre este guia." },
        { icone: "avancar", nome: "Avançar", texto: "Confirma a tela e segue para o próximo passo." },
        { icone: "configurar", nome: "Configurar", texto: "Usuário, idioma preferencial e rede de produtoras." },
        { icone: "favorito_on", nome: "Favorito", texto: "Na página de uma produtora, põe ou tira a produtora da sua lista de favoritas." },
        { icone: "info", nome: "Informações", texto: "Mostra o que passa agora e a seguir num canal, ou os dados de uma mídia." },
        { icone: "info_vermelho", nome: "Ao vivo", texto: "Informações de um canal que está transmitindo agora." },
        { icone: "pesquisar", nome: "Pesquisar", texto: "Procura produtoras pelo nome, ou lista todas." },
        { icone: "voltar", nome: "Voltar", texto: "Volta à tela anterior; deslizar o dedo para a direita faz o mesmo." }
    ]

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            Layout.fillWidth: true
            text: ctl.lb_error
            notice: ctl.lb_notice
        }
        Flickable {
            objectName: "guia"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: guia.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollIndicator.vertical: ScrollIndicator {}

            ColumnLayout {
                id: guia
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 10

                Label {
                    Layout.fillWidth: true
                    text: "Assista aos canais ao vivo e às mídias das suas produtoras favoritas. Estes são os botões do aplicativo:"
                    wrapMode: Text.Wrap
                    color: "#d0d0d0"
                    font.pixelSize: 15
                }
                Repeater {
                    model: page.botoes
                    delegate: RowLayout {
                        required property var modelData
                        required property int index
                        objectName: "botao_" + modelData.icone
                        Layout.fillWidth: true
                        // One entry of the guide for a screen reader: the button's name, then what it does.
                        Accessible.role: Accessible.StaticText
                        Accessible.name: modelData.nome
                        Accessible.description: modelData.texto
                        spacing: 12
                        Rectangle {
                            Layout.preferredWidth: 44
                            Layout.preferredHeight: 44
                            radius: 6
                            color: "#1f1f1f"
                            Image {
                                anchors.centerIn: parent
                                width: 32
                                height: 32
                                source: AppImages.icon(modelData.icone)
                                fillMode: Image.PreserveAspectFit
                            }
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 1
                            Label {
                                width: parent.width
                                text: modelData.nome
                                Accessible.ignored: true
                                font.pixelSize: 16
                                font.bold: true
                            }
                            Label {
                                width: parent.width
                                text: modelData.texto
                                Accessible.ignored: true
                                wrapMode: Text.Wrap
                                color: "#b0b0b0"
                                font.pixelSize: 14
                            }
                        }
                    }
                }
                Label {
                    id: maisInformacoes
                    objectName: "lb_maisInformacoes"
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: "Mais informações no site do MerovanTV"
                    color: "#80cbc4"
                    font.pixelSize: 16
                    font.underline: true
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                    TapHandler { onTapped: ctl.maisInformacoesClicked() }
                    // The link as the keyboard and a screen reader take it (a label keeps the role of
                    // static text for itself).
                    Item {
                        id: maisInformacoesLink
                        anchors.fill: parent
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Link
                        Accessible.name: maisInformacoes.text
                        Accessible.focusable: true
                        Accessible.focused: activeFocus
                        Accessible.onPressAction: ctl.maisInformacoesClicked()
                        Keys.onPressed: (event) => {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                                event.accepted = true
                                ctl.maisInformacoesClicked()
                            }
                        }
                        FocusFrame {}
                    }
                }
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 68 : 0
            // Outside the wizard the guide ends here.
            visible: ctl.assistente
            color: "#141414"
            ConfiguracaoBotaoAvancar {
                id: advance
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                onClicked: ctl.executaPassos("A")
            }
        }
    }
    BusyRing {
        objectName: "bi_busy"
        anchors.centerIn: parent
        running: ctl.bi_busy
        visible: ctl.bi_busy
    }
}
