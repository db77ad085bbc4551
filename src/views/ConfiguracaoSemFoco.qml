import QtQuick

// Where the focus goes when a settings screen takes it from every control: an item that edits nothing,
// so the soft keyboard goes away while the back key still reaches the window.
Item {
    objectName: "semFoco"
    width: 0
    height: 0

    function tomar() { forceActiveFocus() }
}
