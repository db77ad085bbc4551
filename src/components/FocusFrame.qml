import QtQuick
import MerovanTV.Components

// The keyboard focus indicator, the same on every focusable element: a frame over the parent while it
// has the active focus and the viewer moves with keys. It draws over the parent and takes no room.
Rectangle {
    property Item target: parent
    // An element whose focus lives in a child (a text field's inner field) names it here.
    property bool focused: target ? target.activeFocus : false

    objectName: "focusFrame"
    anchors.fill: parent
    anchors.margins: 1
    z: 1000
    visible: focused && KeyboardFocus.inUse
    color: "transparent"
    radius: 3
    border.width: KeyboardFocus.width
    border.color: KeyboardFocus.color
    Accessible.ignored: true
}
