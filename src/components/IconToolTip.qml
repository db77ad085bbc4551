import QtQuick
import QtQuick.Controls
import MerovanTV.Components

// The tooltip of an icon-only control: its name, while the pointer rests on it or the keyboard focus is
// on it. It never closes on a key of its own, so Escape still reaches the screen as the back key.
ToolTip {
    property Item target: parent
    property bool shown: true
    readonly property bool hovered: target && target.hovered === true

    objectName: "toolTip"
    text: target ? target.Accessible.name : ""
    visible: shown && text !== "" && target && target.visible
             && ((target.activeFocus && KeyboardFocus.inUse) || hovered)
    // Keys bring it at once (the focus comes after the key that moved it); a resting pointer after a while.
    delay: KeyboardFocus.inUse ? 0 : 600
    closePolicy: Popup.NoAutoClose
}
