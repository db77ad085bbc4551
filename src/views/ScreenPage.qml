import QtQuick
import QtQuick.Controls
import MerovanTV.Views

// The root of every screen page: holds the screen's controller and its data object, and tells the
// controller when the page is shown (activate), leaves the top (deactivate) and goes (removing).
Page {
    property ScreenController controller
    property var screenData: ({})
    property color backgroundColor: "black"

    background: Rectangle { color: backgroundColor }

    StackView.onActivated: if (controller) controller.activate()
    StackView.onDeactivating: if (controller) controller.deactivate()
    StackView.onRemoved: if (controller) controller.removing()
}
