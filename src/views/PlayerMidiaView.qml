import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Skins
import MerovanTV.Views

// The on-demand player on screen, for the player screen to give its PlayerMidia: the frame of both
// players, with the title and producer in the information bar, and in the controls bar the play
// button, the time slider with the marks of the pieces already fetched on its track, the elapsed and
// total times and the format list. It only lays out and binds.
PlayerFrame {
    id: root

    infoData: Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 2
        Label {
            objectName: "lb_midia"
            width: parent.width
            text: root.player ? root.player.lb_midia : ""
            color: "white"
            font.pixelSize: 17
            font.bold: true
            elide: Text.ElideRight
        }
        Label {
            objectName: "lb_produtora"
            width: parent.width
            text: root.player ? root.player.lb_produtora : ""
            color: "#b0b0b0"
            font.pixelSize: 15
            elide: Text.ElideRight
        }
    }

    controlsData: RowLayout {
        anchors.fill: parent
        spacing: 10

        PlayerButtonSkin {
            objectName: "bu_conectar"
            Layout.alignment: Qt.AlignVCenter
            enabled: root.player !== null && root.player.bu_conectarEnabled
            iconSource: AppImages.icon(root.player && root.player.isPlaying ? "pausa" : "play")
            iconSize: 32
            onClicked: root.player.bu_conectar_click()
        }
        Label {
            objectName: "lb_tempo"
            text: root.player ? root.player.lb_tempo : "00:00"
            color: "white"
            font.pixelSize: 15
            font.family: "monospace"
        }
        PlayerHSlider {
            id: hs_time
            objectName: "hs_time"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            slider: root.player ? root.player.hs_time : null

            // gtest spans the track: the player draws the marks across its width.
            Item {
                id: gtest
                objectName: "gtest"
                parent: hs_time.track
                anchors.fill: parent
                Binding {
                    target: root.player
                    property: "gtestWidth"
                    value: gtest.width
                    when: root.player !== null
                }
                Repeater {
                    model: root.player ? root.player.bufferMarks : []
                    Rectangle {
                        required property rect modelData
                        objectName: "bufferMark"
                        x: modelData.x
                        width: modelData.width
                        y: (gtest.height - height) / 2
                        height: 4
                        color: "white"
                    }
                }
            }
        }
        Label {
            objectName: "lb_duracao"
            text: root.player ? root.player.lb_duracao : "00:00"
            color: "white"
            font.pixelSize: 15
            font.family: "monospace"
        }
        PlayerFormatoDropDownList {
            objectName: "dl_formato"
            Layout.alignment: Qt.AlignVCenter
            model: root.player ? root.player.formatos : []
            currentIndex: root.player ? root.player.formatoIndex : -1
            enabled: root.player !== null && root.player.dl_formatoEnabled
            onActivated: (index) => root.player.dl_formato_change(index)
        }
    }
}
