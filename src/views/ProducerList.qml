import QtQuick
import QtQuick.Controls
import MerovanTV.Components

// The list of producers of the home and search screens: title, second line and logo per row; the row
// last tapped is selected and scrolled into view once the list is laid out.
ListView {
    id: list

    property int selectedIndex: -1
    signal rowTapped(int row)

    objectName: "listagem"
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

    delegate: IconItemRow {
        objectName: "row" + index
        rowIndex: index
        title: descricao
        message: mensagem
        iconSource: icone
        placeholderSource: AppImages.icon("produtora")
        selected: index === list.selectedIndex
        onTapped: list.rowTapped(index)
    }
}
