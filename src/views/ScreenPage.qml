import QtQuick
import QtQuick.Controls
import MerovanTV.Components
import MerovanTV.Views

// The root of every screen page: holds the screen's controller and its data object, and tells the
// controller when the page is shown (activate), leaves the top (deactivate) and goes (removing).
// When shown, the keyboard focus starts on firstFocus (the screen's main list or control); a controller
// that focuses a field as it activates has the last word.
Page {
    property ScreenController controller
    property var screenData: ({})
    property color backgroundColor: "black"
    property Item firstFocus

    background: Rectangle { color: backgroundColor }
    Accessible.name: title

    // A screen reader takes a page's items in their order among its children: the title bar first, then
    // the content, then the footer, as they are read. (Tab goes round the same way: the bar's z keeps it
    // after the content in its chain, which is the same circle.)
    Component.onCompleted: {
        KeyboardFocus.placeBefore(header, contentItem)
        KeyboardFocus.placeAfter(footer, contentItem)
    }

    StackView.onActivated: {
        if (firstFocus)
            firstFocus.forceActiveFocus()
        if (controller)
            controller.activate()
    }
    StackView.onDeactivating: if (controller) controller.deactivate()
    StackView.onRemoved: if (controller) controller.removing()
}
