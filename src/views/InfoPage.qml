import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The layout shared by InfoCanal and InfoMidia: back control, title and play button; the logo, the
// producer's caption box, the item's names, the access count and the screen's own rows below.
ScreenPage {
    id: infoPage

    property InfoController info
    property alias names: namesColumn.data
    property alias details: detailsColumn.data
    readonly property color textColor: info && info.corFonte.valid ? info.corFonte : "white"

    controller: info
    firstFocus: playButton
    title: info ? info.titulo : ""
    backgroundColor: info && info.corFundo.valid ? info.corFundo : "black"

    header: TitleBar {
        title: infoPage.info ? infoPage.info.titulo : ""
        leftContent: [
            BackControl { onClicked: infoPage.info.voltarClicked() }
        ]
        actions: [
            ActionButton {
                id: playButton
                objectName: "bu_play"
                text: "Assistir"
                iconSource: AppImages.icon("play")
                onClicked: infoPage.info.bu_playClicked()
            }
        ]
    }

    GreyBlurImage {
        objectName: "im_fundo"
        anchors.fill: parent
        source: infoPage.info ? infoPage.info.im_fundo : ""
        visible: source.toString() !== ""
        opacity: 0.25
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        ErrorBanner {
            objectName: "lb_error"
            Layout.fillWidth: true
            text: infoPage.info ? infoPage.info.lb_error : ""
        }
        Flickable {
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: vg_info.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: vg_info
                objectName: "vg_info"
                visible: infoPage.info ? infoPage.info.vg_info : false
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 14
                    Image {
                        id: im_info
                        objectName: "im_info"
                        Layout.preferredWidth: infoPage.info ? infoPage.info.logoSize : 120
                        Layout.preferredHeight: Layout.preferredWidth
                        Layout.alignment: Qt.AlignTop
                        source: infoPage.info ? infoPage.info.im_info : ""
                        fillMode: Image.PreserveAspectFit
                        asynchronous: true
                        onStatusChanged: {
                            if (status === Image.Ready)
                                infoPage.info.im_infoLoaded()
                            else if (status === Image.Error)
                                source = AppImages.icon("midia")
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 8
                        Rectangle {
                            objectName: "lb_caixa"
                            Layout.fillWidth: true
                            implicitHeight: lb_produtora.implicitHeight + 12
                            color: infoPage.info ? infoPage.info.lb_caixaColor : "black"
                            radius: 3
                            Label {
                                id: lb_produtora
                                objectName: "lb_produtora"
                                anchors.fill: parent
                                anchors.margins: 6
                                text: infoPage.info ? infoPage.info.lb_produtora : ""
                                color: infoPage.info && infoPage.info.corFonte.valid
                                       ? (infoPage.info.corFundo.valid ? infoPage.info.corFundo : "black") : "white"
                                font.pixelSize: 15
                                font.bold: true
                                wrapMode: Text.Wrap
                            }
                        }
                        ColumnLayout {
                            id: namesColumn
                            Layout.fillWidth: true
                            spacing: 4
                        }
                    }
                }
                Label {
                    objectName: "lb_estatistica"
                    Layout.fillWidth: true
                    text: infoPage.info ? infoPage.info.lb_estatistica : ""
                    color: infoPage.textColor
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
                ColumnLayout {
                    id: detailsColumn
                    Layout.fillWidth: true
                    spacing: 8
                }
            }
        }
    }

    BusyRing {
        objectName: "bi_busy"
        anchors.centerIn: parent
        running: infoPage.info ? infoPage.info.bi_busy : false
        visible: running
    }
}
