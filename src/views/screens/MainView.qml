import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// Home: the favourite producers.
ScreenPage {
    id: page
    objectName: "MainView"

    firstFocus: producers
    title: "Favoritos"

    controller: MainViewController {
        id: ctl
        screenData: page.screenData
    }

    header: TitleBar {
        title: "Favoritos"
        leftContent: [
            Item {
                width: logo.width + 16
                height: parent.height
                Image {
                    id: logo
                    objectName: "logoTitulo"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    source: AppImages.imgTitulo
                    height: 24
                    fillMode: Image.PreserveAspectFit
                }
            }
        ]
        actions: [
            ActionButton {
                objectName: "bu_pesquisar"
                text: "Pesquisar"
                iconSource: AppImages.icon("pesquisar")
                onClicked: ctl.bu_pesquisarClicked()
            },
            ActionButton {
                objectName: "bu_configurar"
                text: "Configurar"
                iconSource: AppImages.icon("configurar")
                onClicked: ctl.bu_configurarClicked()
            },
            ActionButton {
                objectName: "bu_ajuda"
                text: "Ajuda"
                iconSource: AppImages.icon("ajuda")
                onClicked: ctl.bu_ajudaClicked()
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
            actionText: ctl.bu_tentarNovamente ? "Tentar novamente" : ""
            actionName: "bu_tentarNovamente"
            onActionClicked: ctl.bu_tentarNovamenteClicked()
        }
        Rectangle {
            objectName: "lb_update"
            Layout.fillWidth: true
            visible: ctl.lb_update
            implicitHeight: visible ? updateText.implicitHeight + 16 : 0
            height: implicitHeight
            color: "#f9a825"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: updateText.text
            Label {
                id: updateText
                anchors.fill: parent
                anchors.margins: 8
                Accessible.ignored: true
                text: "Há uma nova versão do aplicativo. Atualize-o para aproveitar todos os recursos."
                color: "black"
                wrapMode: Text.Wrap
                font.pixelSize: 14
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProducerList {
                id: producers
                anchors.fill: parent
                accessibleName: "Produtoras favoritas"
                model: ctl.listagem
                selectedIndex: ctl.listagemIndex
                onRowTapped: (row) => ctl.listagemTapped(row)
            }
            Column {
                objectName: "lb_vazio"
                visible: ctl.lb_vazio
                anchors.centerIn: parent
                width: parent.width - 48
                spacing: 12
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: AppImages.icon("favorito_off")
                    width: 64
                    height: 64
                }
                Label {
                    width: parent.width
                    text: "Você ainda não tem produtoras favoritas."
                    font.pixelSize: 18
                    font.bold: true
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
                Label {
                    width: parent.width
                    text: "Procure uma produtora e toque na estrela da página dela para vê-la aqui."
                    font.pixelSize: 15
                    color: "#b0b0b0"
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            BusyRing {
                objectName: "bi_busy"
                anchors.centerIn: parent
                running: ctl.bi_busy
                visible: ctl.bi_busy
            }
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: "#141414"
            Button {
                objectName: "bu_pesquisarExtra"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: "Todas as produtoras"
                icon.source: AppImages.icon("pesquisar")
                icon.color: "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: ctl.bu_pesquisarExtraClicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusFrame {}
            }
            AbstractButton {
                objectName: "im_site"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                height: 48
                width: siteRow.implicitWidth + 8
                text: "Visite o site"
                focusPolicy: Qt.TabFocus
                Accessible.role: Accessible.Link
                Accessible.name: text
                onClicked: ctl.siteClicked()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                FocusFrame {}
                contentItem: Row {
                    id: siteRow
                    spacing: 6
                    Image {
                        source: AppImages.icon("site")
                        width: 32
                        height: 32
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        Accessible.ignored: true
                        text: "Visite o site"
                        color: "#80cbc4"
                        font.pixelSize: 15
                        font.underline: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    footer: ToolBar {
        objectName: "ab_rodape"
        height: 36
        Label {
            objectName: "ab_rodapeTitulo"
            anchors.fill: parent
            anchors.leftMargin: 12
            text: ctl.ab_rodape
            font.pixelSize: 14
            color: "#d0d0d0"
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }
}
