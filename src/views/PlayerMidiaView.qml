import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Skins
import MerovanTV.Views

// The on-demand player on screen, for the player screen to give its PlayerMidia: the frame of both
// players, with the title and producer in the information bar, and in the controls bar the play
// button, the time slider with the marks of the pieces already fetched on its track, the elapsed and
// total times, the sound controls and the format list; over the picture, play again after the end and
// start over after a resume. It only lays out and binds.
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

    // The slider's rules; the player reads changing so that its refresh leaves the thumb alone, and
    // seeks when the user lets go.
    SnapHSlider {
        id: timeSlider
        minimum: root.player ? root.player.hs_time_minimum : 0
        maximum: root.player ? root.player.hs_time_maximum : 0
        value: root.player ? root.player.hs_time_value : 0
        stepSize: root.player ? root.player.hs_time_stepSize : 0.25
        // The player's list of seek points as the numbers the slider holds.
        snapArray: root.player ? Array.from(root.player.snapArray, Number) : []
        enabled: root.player !== null && root.player.hs_time_enabled
        onChangingChanged: {
            if (root.player)
                root.player.changing = changing
            root.controlInUse("hs_time", changing)
        }
        onChange: if (root.player) root.player.hs_time_change(value)
    }

    // At the end the last picture stays, with this over it: the medium again from its start.
    PlayerButtonSkin {
        objectName: "bu_assistirNovamente"
        anchors.centerIn: parent
        visible: root.player !== null && root.player.bu_assistirNovamente_visible
        text: "Assistir novamente"
        iconSource: AppImages.icon("repetir")
        iconSize: 40
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: root.player.bu_assistirNovamente_click()
    }

    // A while after the medium went on where the viewer had left it: back to its start.
    PlayerButtonSkin {
        objectName: "bu_comecarInicio"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: root.controlsBar.top
        anchors.bottomMargin: 12
        visible: root.player !== null && root.player.bu_comecarInicio_visible
        text: "Começar do início"
        iconSource: AppImages.icon("repetir")
        Accessible.role: Accessible.Button
        Accessible.name: text
        onClicked: root.player.bu_comecarInicio_click()
    }

    controlsData: RowLayout {
        anchors.fill: parent
        spacing: 10

        PlayerButtonSkin {
            objectName: "bu_conectar"
            Layout.alignment: Qt.AlignVCenter
            enabled: root.player !== null && root.player.bu_conectar_enabled
            iconSource: AppImages.icon(root.player && root.player.isPlaying ? "pausa" : "play")
            iconSize: 32
            Accessible.name: root.player && root.player.isPlaying ? "Pausar" : "Reproduzir"
            onClicked: root.player.bu_conectar_click()
            onPressedChanged: root.controlInUse(objectName, pressed)
        }
        Label {
            id: lb_tempo
            objectName: "lb_tempo"
            // Out of sight the elapsed time stands still, as the slider's thumb does; shown, it is current.
            Binding on text {
                when: lb_tempo.visible
                value: MidiaTimeFormat.format(root.player ? root.player.elapsedSeconds : 0)
                restoreMode: Binding.RestoreNone
            }
            color: "white"
            font.pixelSize: 15
            font.family: "monospace"
        }
        PlayerHSlider {
            id: hs_time
            objectName: "hs_time"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            slider: timeSlider
            dataTipText: MidiaTimeFormat.format(timeSlider.thumbValue)
            Accessible.name: "Tempo"
            valueText: dataTipText + " de " + MidiaTimeFormat.format(root.player ? root.player.duracao : 0)

            // gtest spans the track; the marks are redrawn after every piece that arrives and resize.
            Item {
                id: gtest
                objectName: "gtest"
                parent: hs_time.track
                anchors.fill: parent
                property var marks: []
                // Out of sight the marks are left as they are and redrawn when the bars come back.
                function redrawBuffer() {
                    if (gtest.visible)
                        gtest.marks = root.player ? root.player.bufferMarks(gtest.width, 4) : []
                }
                onWidthChanged: redrawBuffer()
                onVisibleChanged: redrawBuffer()
                Connections {
                    target: root.player
                    function onBufferChanged() { gtest.redrawBuffer() }
                    function onMidiaChanged() { gtest.redrawBuffer() }
                }
                Repeater {
                    model: gtest.marks
                    Rectangle {
                        required property rect modelData
                        objectName: "bufferMark"
                        x: modelData.x
                        width: modelData.width
                        y: (gtest.height - height) / 2
                        height: modelData.height
                        color: "white"
                    }
                }
            }
        }
        Label {
            objectName: "lb_duracao"
            text: MidiaTimeFormat.format(root.player ? root.player.duracao : 0)
            color: "white"
            font.pixelSize: 15
            font.family: "monospace"
        }
        PlayerVolumeControl {
            objectName: "volumeControl"
            Layout.alignment: Qt.AlignVCenter
            sliderShown: root.width >= 640
            onUsed: root.activity()
            onInUseChanged: root.controlInUse(objectName, inUse)
        }
        PlayerFormatoDropDownList {
            objectName: "dl_formato"
            Layout.alignment: Qt.AlignVCenter
            model: root.player ? root.player.dl_formato : []
            currentIndex: root.player ? root.player.formatoIndex : -1
            enabled: root.player !== null && root.player.dl_formato_enabled
            onActivated: (index) => root.player.dl_formato_change(index)
            onSkinStateChanged: root.controlInUse(objectName, skinState === "open")
        }
    }
}
