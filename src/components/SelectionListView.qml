import QtQuick
import QtQuick.Controls

// A list whose selected row (selectedIndex) is scrolled into view once the list is laid out: when it
// is first shown, when its rows come, and when the selection changes.
// The keyboard: Tab reaches the list, Up and Down (Home, End) move the current row, which holds the
// focus and is kept in view; the rows take Enter themselves. The current row follows the selection, and
// starts on the first row when the list gets the focus with none selected.
ListView {
    id: list

    property int selectedIndex: -1
    property string accessibleName: ""

    clip: true
    activeFocusOnTab: true
    keyNavigationEnabled: true
    highlightFollowsCurrentItem: false
    Accessible.role: Accessible.List
    Accessible.name: accessibleName
    boundsBehavior: Flickable.StopAtBounds
    ScrollIndicator.vertical: ScrollIndicator {}

    function scrollToSelected() {
        if (selectedIndex >= 0 && selectedIndex < count)
            positionViewAtIndex(selectedIndex, ListView.Contain)
    }
    function followSelection() {
        if (selectedIndex >= 0 || !activeFocus)
            currentIndex = selectedIndex
    }
    function startCurrent() {
        if (activeFocus && currentIndex < 0 && count > 0)
            currentIndex = 0
    }
    onSelectedIndexChanged: {
        followSelection()
        Qt.callLater(scrollToSelected)
    }
    onCountChanged: {
        startCurrent()
        Qt.callLater(scrollToSelected)
    }
    onActiveFocusChanged: startCurrent()
    onCurrentIndexChanged: if (activeFocus && currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
    Keys.onPressed: (event) => {
        if (count === 0)
            return
        if (event.key === Qt.Key_Home)
            currentIndex = 0
        else if (event.key === Qt.Key_End)
            currentIndex = count - 1
        else
            return
        event.accepted = true
    }
    // An empty list with the focus shows the frame round itself: the focus is never out of sight.
    FocusFrame {
        objectName: "emptyListFocusFrame"
        parent: list
        focused: list.activeFocus && list.count === 0
    }
    Component.onCompleted: {
        currentIndex = selectedIndex
        Qt.callLater(scrollToSelected)
    }
}
