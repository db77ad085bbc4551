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

    firstFocus: list
    title: ctl.titulo

    // What a screen reader calls a row: its kind, then its title.
    function kindName(kind) {
        return kind === "canal" ? "Canal ao vivo" : kind === "midia" ? "Mídia" : "Produtora"
    }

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
                text: "Favorita"
                Accessible.checkable: true
                Accessible.checked: ctl.favorito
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
            notice: ctl.lb_notice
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
                accessibleName: "Canais e mídias"

                delegate: IconItemRow {
                    objectName: "row" + index
                    rowIndex: index
                    summary: kind === "produtora"
                    title: descricao
                    // The producer's summary row has no title of its own: the page's is its name.
                    accessibleName: page.kindName(kind) + ": " + (descricao !== "" ? descricao : ctl.titulo)
                    decorationName: summary ? "" : "Informações: seta para a direita"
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
            BusyRing {
                objectName: "bi_busy"
                anchors.centerIn: parent
                running: ctl.bi_busy
                visible: ctl.bi_busy
            }
        }
    }
}
