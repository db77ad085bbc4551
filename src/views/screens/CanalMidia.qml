import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The producer page, in the producer's colours.
ScreenPage {
    id: page
    objectName: "CanalMidia"
    backgroundColor: ctl.corFundo.valid ? ctl.corFundo : "black"

    readonly property color textColor: ctl.corFonte.valid ? ctl.corFonte : "white"

    controller: CanalMidiaController {
        id: ctl
        screenData: page.screenData
    }

    header: TitleBar {
        title: ctl.titulo
        leftContent: [
            BackControl { onClicked: ctl.voltarClicked() }
        ]
        actions: [
            ActionButton {
                objectName: "bu_favoritar"
                iconSource: AppImages.icon(ctl.favorito ? "favorito_on" : "favorito_off")
                onClicked: ctl.bu_favoritarClicked()
            }
        ]
    }

    GreyBlurImage {
        objectName: "im_fundo"
        anchors.fill: parent
        source: ctl.im_fundo
        visible: ctl.im_fundo.toString() !== ""
        opacity: ctl.im_fundoOpacity
        filtered: ctl.im_fundoFiltrado
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            Layout.fillWidth: true
            text: ctl.lb_error
        }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Rectangle {
                anchors.fill: parent
                color: "#121212"
                visible: !ctl.listaTransparente
            }
            SelectionListView {
                id: list
                objectName: "listagem"
                anchors.fill: parent
                model: ctl.listagem
                selectedIndex: ctl.listagemIndex

                delegate: IconItemRow {
                    objectName: "row" + index
                    rowIndex: index
                    summary: kind === "produtora"
                    title: descricao
                    message: mensagem
                    iconSource: icone
                    noImage: semImagem
                    placeholderSource: summary ? "" : AppImages.icon(kind === "midia" ? "midia" : "produtora")
                    decorationSource: summary ? "" : AppImages.icon(kind === "canal" ? "info_vermelho" : "info")
                    titleColor: page.textColor
                    messageColor: ctl.corMensagem
                    selected: index === ctl.listagemIndex
                    tinted: ctl.listaTransparente
                    producerColoured: ctl.corFundo.valid
                    onTapped: (fraction) => ctl.listagemTapped(index, fraction)
                }
            }
            BusyIndicator {
                objectName: "bi_busy"
                anchors.centerIn: parent
                running: ctl.bi_busy
                visible: ctl.bi_busy
            }
        }
    }
}
