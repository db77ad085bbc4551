import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import MerovanTV.Views

// The window that plays the phone: 480 x 800 in portrait (less where the screen and the title bar leave
// less room; the device layer gives it its size), never smaller than the screens can lay out, dark
// Material look on black. The screens sit above the soft keyboard; a back key that no item took goes to the device layer, which says which keys
// are back keys (Backspace only outside a text field).
ApplicationWindow {
    id: window

    width: 480
    height: 800
    minimumWidth: Device.minimumSize.width
    minimumHeight: Device.minimumSize.height
    visible: true
    title: "MerovanTV"
    color: "black"
    Material.theme: Material.Dark
    Material.accent: Material.Teal
    Material.primary: "#1f1f1f"

    function isBackKey(key) { return Device.isBackKey(key) }

    FocusScope {
        id: root
        objectName: "appRoot"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Math.max(0, parent.height - Device.keyboardHeight)
        focus: true

        // A release counts only after a press the screens saw: a popup that closed on the press (the
        // player's format list) has used that back key up.
        property bool backPressed: false
        Keys.onPressed: (event) => {
            if (!window.isBackKey(event.key))
                return
            backPressed = true
            event.accepted = Device.backKey(false)
        }
        Keys.onReleased: (event) => {
            if (!window.isBackKey(event.key))
                return
            event.accepted = backPressed ? Device.backKey(true) : true
            backPressed = false
        }

        ScreenHost {
            anchors.fill: parent
            focus: true
        }
    }
}
