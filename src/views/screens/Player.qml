import QtQuick
import QtQuick.Controls
import MerovanTV.Components
import MerovanTV.Views

// The player screen: no action bar, a transparent background, and the view of the one player its
// controller holds (the live one for a channel, the on-demand one otherwise). The player's back control
// and the back key leave it. The page (the picture) holds the keyboard focus, and gives its keys to the
// controller, which says which of them the player takes; Tab takes the focus to the player's controls
// (a tap does not), where a back key gives it back to the picture. A focused control takes its own keys
// first; the rest come here.
ScreenPage {
    id: page
    objectName: "Player"
    backgroundColor: "transparent"
    firstFocus: page
    title: ctl.lb_nome !== "" ? "Reprodutor: " + ctl.lb_nome : "Reprodutor"
    Keys.onPressed: (event) => {
        event.accepted = ctl.playerKey(event.key, playerView.item !== null && playerView.item.focusInControls)
    }

    controller: PlayerController {
        id: ctl
        screenData: page.screenData
        onControlsFocusAsked: (backwards) => {
            if (playerView.item)
                playerView.item.focusControls(backwards)
        }
        // The control and the scopes around it (the loader is one) let the focus go, or the page, a
        // focus scope itself, would give it straight back to them.
        onPictureFocusAsked: {
            for (let item = page.Window.activeFocusItem; item && item !== page; item = item.parent)
                item.focus = false
            page.forceActiveFocus()
        }
    }

    Loader {
        id: playerView
        objectName: "playerView"
        anchors.fill: parent
        sourceComponent: ctl.videoPlayer ? (ctl.canal ? canalView : midiaView) : null
    }
    Component {
        id: canalView
        PlayerCanalView {
            objectName: "playerCanal"
            player: ctl.videoPlayer
            onBackClick: ctl.player_backClick()
            onVideoDoubleClicked: ctl.toggleFullScreen()
        }
    }
    Component {
        id: midiaView
        PlayerMidiaView {
            objectName: "playerMidia"
            player: ctl.videoPlayer
            onBackClick: ctl.player_backClick()
            onVideoDoubleClicked: ctl.toggleFullScreen()
        }
    }

    ErrorBanner {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        text: ctl.lb_error
    }
    BusyIndicator {
        objectName: "bi_busy"
        anchors.centerIn: parent
        running: ctl.bi_busy
        visible: running
    }
    // Until the display has turned and the player is made, the wait looks as the player's own does.
    Loader {
        objectName: "playerWaiting"
        anchors.centerIn: parent
        active: ctl.rotating && !ctl.videoPlayer
        sourceComponent: PlayerStatus {
            mode: LoadingBar.CONNECTING
            text: "Carregando..."
            nome: ctl.lb_nome
            maxTextWidth: page.width - 80
        }
    }
}
