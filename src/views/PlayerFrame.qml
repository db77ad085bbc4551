import QtQuick
import QtQuick.Controls
import MerovanTV.Components
import MerovanTV.Views

// What the live and the on-demand player show alike: the fill, the fitted video, the audio-only
// pictures, the status overlay with the loading bar, and the information bar (top) and controls bar
// (bottom, with the back control) that slide out and in with the player's barraVisible. The players'
// own controls go into infoData and controlsData. Taps and pointer moves are the player's user activity;
// over the picture (not over the bars, whose controls it is after) the pointer hides while the player
// says so. The wheel over the picture sets the sound level, a double
// click on it asks for full screen (videoDoubleClicked). The keyboard reaches the controls with Tab from
// the picture (focusControls); while one of them has the focus the bars stay, as for a control in use.
Item {
    id: frame

    // PlayerCanal or PlayerMidia.
    property QtObject player
    readonly property real barHeight: 56
    property alias infoData: infoContent.data
    property alias controlsData: controlsContent.data
    readonly property alias infoBar: vg_info
    readonly property alias controlsBar: vg_controle

    signal backClick()
    signal infoDoubleTapped()
    onInfoDoubleTapped: if (frame.player) frame.player.debugVisible = !frame.player.debugVisible
    signal videoDoubleClicked()

    readonly property int cursorShape: frame.player && frame.player.cursorHidden ? Qt.BlankCursor : Qt.ArrowCursor

    function activity() {
        if (frame.player)
            frame.player.userActivity()
    }
    function pointerMoved() {
        if (frame.player)
            frame.player.pointerMoved()
    }

    // A control of the bars in use (held, dragged, its list open) keeps the bars; named after it.
    function controlInUse(control, inUse) {
        if (frame.player)
            frame.player.controlInUse(control, inUse)
    }

    // The keyboard focus on one of the player's controls (in the bars or over the picture).
    readonly property bool focusInControls: {
        for (let item = frame.Window.activeFocusItem; item; item = item.parent)
            if (item === frame)
                return true
        return false
    }
    onFocusInControlsChanged: frame.controlInUse("keyboardFocus", focusInControls)

    // The focus to the first control of the round, the back control (backwards: to the last). The bars,
    // perhaps slid away, show from the focus on, and only shown items are in the round.
    function focusControls(backwards) {
        vg_voltar.forceActiveFocus(Qt.TabFocusReason)
        if (!backwards)
            return
        const last = vg_voltar.nextItemInFocusChain(false)
        if (last)
            last.forceActiveFocus(Qt.BacktabFocusReason)
    }

    Rectangle {
        objectName: "fill"
        anchors.fill: parent
        color: frame.player ? frame.player.fillColor : "black"
    }

    // The background area: its size drives the video fit.
    Item {
        id: cv_bg
        objectName: "cv_bg"
        anchors.fill: parent
        readonly property bool audioPictures: frame.player !== null && !frame.player.hasVideo
                                              && frame.player.logoUrl !== ""

        GreyBlurImage {
            objectName: "im_fundo"
            anchors.fill: parent
            visible: cv_bg.audioPictures
            source: visible ? frame.player.logoUrl : ""
            opacity: 0.5
        }
        Image {
            objectName: "im_centro"
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height) / 2
            height: width
            visible: cv_bg.audioPictures
            source: visible ? frame.player.logoUrl : ""
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }

        // The largest rectangle of the picture's aspect ratio that fits.
        Item {
            id: vd_tv
            objectName: "vd_tv"
            readonly property real aspect: frame.player && frame.player.aspect > 0 ? frame.player.aspect : 16 / 9
            readonly property real scale100: Math.min(cv_bg.width / (100 * aspect), cv_bg.height / 100)
            anchors.centerIn: parent
            width: 100 * aspect * scale100
            height: 100 * scale100

            VideoSurface {
                objectName: "videoSurface"
                anchors.fill: parent
                stream: frame.player ? frame.player.stream : null
                visible: frame.player !== null && frame.player.videoVisible && frame.player.stream !== null
                opacity: frame.player ? frame.player.videoOpacity : 1
            }
        }

        MouseArea {
            objectName: "ma_video"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: frame.cursorShape
            onClicked: frame.activity()
            onPositionChanged: frame.pointerMoved()
            onDoubleClicked: frame.videoDoubleClicked()
            onWheel: (wheel) => {
                PlayerVolume.wheel(wheel.angleDelta.y)
                frame.activity()
            }
        }
    }

    PlayerStatus {
        objectName: "statusOverlay"
        anchors.centerIn: parent
        visible: frame.player !== null && frame.player.infoVisible
        mode: frame.player ? frame.player.loadingMode : LoadingBar.HIDE
        percent: frame.player ? frame.player.loadingPercent : 0
        text: frame.player ? frame.player.lb_info : ""
        nome: frame.player ? frame.player.lb_nome : ""
        error: frame.player !== null && frame.player.errorShown
        maxTextWidth: frame.width - 80
    }

    Rectangle {
        id: vg_info
        objectName: "vg_info"
        width: frame.width
        height: frame.barHeight
        y: 0
        // Out of the window once slid away: hidden then, so that its changing texts do not redraw it.
        visible: y > -height
        color: "#c0000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPositionChanged: frame.pointerMoved()
            onDoubleClicked: frame.infoDoubleTapped()
        }
        Item {
            id: infoContent
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
        }
    }

    Rectangle {
        id: vg_controle
        objectName: "vg_controle"
        width: frame.width
        height: frame.barHeight
        y: frame.height - height
        visible: y < frame.height || frame.focusInControls
        color: "#c0000000"
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            onPositionChanged: frame.pointerMoved()
        }
        // Tab reaches it (a tap does not focus it); Enter and Space press it.
        Item {
            id: vg_voltar
            objectName: "vg_voltar"
            width: height
            height: parent.height
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "Voltar"
            Accessible.onPressAction: frame.backClick()
            Keys.onReturnPressed: frame.backClick()
            Keys.onEnterPressed: frame.backClick()
            Keys.onSpacePressed: frame.backClick()
            Image {
                objectName: "bu_voltar"
                anchors.centerIn: parent
                source: AppImages.icon("voltar")
                width: 36
                height: 36
            }
            TapHandler { onTapped: frame.backClick() }
            FocusFrame {}
            IconToolTip {}
        }
        Item {
            id: controlsContent
            anchors.left: vg_voltar.right
            anchors.right: parent.right
            anchors.rightMargin: 12
            height: parent.height
        }
    }

    // The statistics overlay, toggled by a double tap on the information bar.
    Rectangle {
        objectName: "gr_debug"
        x: 12
        y: frame.barHeight + 12
        width: lb_debug.implicitWidth + 20
        height: lb_debug.implicitHeight + 16
        visible: frame.player !== null && frame.player.debugVisible
        color: "#c0000000"
        radius: 4
        Label {
            id: lb_debug
            objectName: "lb_debug"
            anchors.centerIn: parent
            text: frame.player ? frame.player.lb_debug : ""
            color: "#e0e0e0"
            font.pixelSize: 13
            font.family: "monospace"
        }
    }

    // barEffect: forwards slides the bars in, backwards out; a running slide turns round.
    states: State {
        name: "barsHidden"
        when: frame.player !== null && !frame.player.barraVisible
        PropertyChanges { target: vg_info; y: -vg_info.height }
        PropertyChanges { target: vg_controle; y: frame.height }
    }
    transitions: Transition {
        ParallelAnimation {
            id: barEffect
            objectName: "barEffect"
            NumberAnimation { target: vg_info; property: "y"; duration: 300; easing.type: Easing.OutCubic }
            NumberAnimation { target: vg_controle; property: "y"; duration: 300; easing.type: Easing.OutCubic }
        }
    }
}
