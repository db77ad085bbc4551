import QtQuick
import QtQuick.Controls
import MerovanTV.Components
import MerovanTV.Views

// The live channel player on screen, for the player screen to give its PlayerCanal: the frame of both
// players, with the channel, producer and title on air in the information bar, the clock and the
// signal meter in the controls bar with the sound controls, and the statistics overlay that a double tap on the information
// bar shows or hides. It only lays out and binds.
PlayerFrame {
    id: root

    infoData: Column {
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        spacing: 2
        Row {
            spacing: 8
            Label {
                id: lb_canal
                objectName: "lb_canal"
                text: root.player ? root.player.lb_canal : ""
                color: "white"
                font.pixelSize: 17
                font.bold: true
            }
            Label {
                objectName: "lb_produtora"
                anchors.baseline: lb_canal.baseline
                text: root.player ? root.player.lb_produtora : ""
                color: "#b0b0b0"
                font.pixelSize: 15
            }
        }
        Label {
            id: lb_midia
            objectName: "lb_midia"
            width: parent.width
            color: "#9ecfca"
            font.pixelSize: 15
            elide: Text.ElideRight
            Component.onCompleted: text = root.player ? root.player.lb_midia : ""
        }
    }

    controlsData: [
        PlayerVolumeControl {
            objectName: "volumeControl"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            onUsed: root.activity()
            onInUseChanged: root.controlInUse(objectName, inUse)
        },
        Label {
            id: lb_tempo
            objectName: "lb_tempo"
            anchors.centerIn: parent
            text: "--:--:--"
            // Out of sight (the bars slid away) the clock stands still: each of its seconds would redraw
            // the window for nothing. Shown again, it takes the time at once.
            Binding on text {
                when: lb_tempo.visible
                value: root.player ? root.player.lb_tempo : "--:--:--"
                restoreMode: Binding.RestoreNone
            }
            color: "white"
            font.pixelSize: 20
            font.family: "monospace"
        },
        // The signal meter: the degraded layer pulses, so the two can be told apart. It pulses only
        // while it draws: a pulse on a cleared layer shows nothing and would redraw the window anyway.
        Item {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 42
            height: 30
            SignalIndicator {
                objectName: "gr_sinal"
                anchors.fill: parent
                visible: root.player !== null && root.player.signalVisible
                level: root.player && !root.player.signalDegraded ? root.player.signalLevel : -1
            }
            SignalIndicator {
                objectName: "gr_nosinal"
                anchors.fill: parent
                level: root.player && root.player.signalDegraded ? root.player.signalLevel : -1
                SequentialAnimation on opacity {
                    running: root.player !== null && root.player.signalDegraded
                    loops: Animation.Infinite
                    NumberAnimation { from: 0.9; to: 0.35; duration: 700 }
                    NumberAnimation { from: 0.35; to: 0.9; duration: 700 }
                }
            }
        }
    ]

    // The title change fades out, takes the new title, fades in; a running one is completed at once
    // when the next comes.
    property string newMidiaName: ""
    SequentialAnimation {
        id: ef_midiaName
        objectName: "ef_midiaName"
        NumberAnimation { target: lb_midia; property: "opacity"; to: 0; duration: 250 }
        ScriptAction { script: lb_midia.text = root.newMidiaName }
        NumberAnimation { target: lb_midia; property: "opacity"; to: 1; duration: 250 }
    }
    Connections {
        target: root.player
        function onMidiaChanged() {
            if (ef_midiaName.running)
                ef_midiaName.complete()
            root.newMidiaName = root.player.lb_midia
            ef_midiaName.start()
        }
    }
}
