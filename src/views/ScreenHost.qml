import QtQuick
import QtQuick.Controls
import MerovanTV.Views

// Shows the top entry of the screen stack. Only the top screen exists: every change of the top builds
// the new top screen from its entry (name and data) and replaces the old one, which is destroyed, with a
// slide, a zoom or a fade.
StackView {
    id: host

    objectName: "screenHost"
    property int duration: 250

    function operationFor(operation, transition) {
        if (transition === Screens.NoTransition)
            return StackView.Immediate
        return operation === Screens.Push ? StackView.PushTransition : StackView.PopTransition
    }
    function chooseTransitions(transition) {
        const zoom = transition === Screens.Zoom
        const fade = transition === Screens.Fade
        host.pushEnter = zoom ? zoomInEnter : fade ? fadeIn : slideInFromRight
        host.pushExit = zoom || fade ? fadeOut : slideOutToLeft
        host.popEnter = zoom || fade ? fadeIn : slideInFromLeft
        host.popExit = zoom ? zoomOutExit : fade ? fadeOut : slideOutToRight
    }
    function showTop(operation, transition) {
        if (Screens.depth === 0)
            return
        const url = ScreenRegistry.pageUrl(Screens.topName)
        const properties = { "screenData": Screens.topData }
        chooseTransitions(transition)
        if (host.depth === 0)
            host.push(url, properties, StackView.Immediate)
        else
            host.replace(null, url, properties, operationFor(operation, transition))
    }

    // A change of the top can come from inside a screen's own activation, while the host is still
    // completing the replace that shows it; StackView refuses a nested replace. Such a change is shown
    // on the next turn (only the newest one counts); any other change is shown at once.
    property bool showing: false
    property var pendingChange: null
    function showChange(operation, transition) {
        if (host.showing) {
            host.pendingChange = { "operation": operation, "transition": transition }
            Qt.callLater(host.showPendingChange)
            return
        }
        host.showing = true
        try {
            host.showTop(operation, transition)
        } finally {
            host.showing = false
        }
    }
    function showPendingChange() {
        const change = host.pendingChange
        host.pendingChange = null
        if (change)
            host.showChange(change.operation, change.transition)
    }
    Connections {
        target: Screens
        function onTopChanged(operation, transition) { host.showChange(operation, transition) }
    }
    Component.onCompleted: showChange(Screens.Push, Screens.NoTransition)

    property Transition slideInFromRight: Transition {
        NumberAnimation { property: "x"; from: host.width; to: 0; duration: host.duration; easing.type: Easing.OutCubic }
    }
    property Transition slideOutToLeft: Transition {
        NumberAnimation { property: "x"; from: 0; to: -host.width; duration: host.duration; easing.type: Easing.OutCubic }
    }
    property Transition slideInFromLeft: Transition {
        NumberAnimation { property: "x"; from: -host.width; to: 0; duration: host.duration; easing.type: Easing.OutCubic }
    }
    property Transition slideOutToRight: Transition {
        NumberAnimation { property: "x"; from: 0; to: host.width; duration: host.duration; easing.type: Easing.OutCubic }
    }
    property Transition zoomInEnter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 0.3; to: 1; duration: host.duration; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: host.duration }
        }
    }
    property Transition zoomOutExit: Transition {
        ParallelAnimation {
            NumberAnimation { property: "scale"; from: 1; to: 0.3; duration: host.duration; easing.type: Easing.InCubic }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: host.duration }
        }
    }
    property Transition fadeIn: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: host.duration }
    }
    property Transition fadeOut: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: host.duration }
    }
}
