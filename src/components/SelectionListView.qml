import QtQuick
import QtQuick.Controls

// A list whose selected row (selectedIndex) is scrolled into view once the list is laid out: when it
// is first shown, when its rows come, and when the selection changes.
ListView {
    id: list

    property int selectedIndex: -1

    clip: true
    currentIndex: selectedIndex
    highlightFollowsCurrentItem: false
    boundsBehavior: Flickable.StopAtBounds
    ScrollIndicator.vertical: ScrollIndicator {}

    function scrollToSelected() {
        if (selectedIndex >= 0 && selectedIndex < count)
            positionViewAtIndex(selectedIndex, ListView.Contain)
    }
    onSelectedIndexChanged: Qt.callLater(scrollToSelected)
    onCountChanged: Qt.callLater(scrollToSelected)
    Component.onCompleted: Qt.callLater(scrollToSelected)
}
