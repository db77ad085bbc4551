import QtQuick
import QtQuick.Controls
import MerovanTV.Components

// The list of the settings screens: title descricao, second line texto_lista in the messageConfig style,
// icon icone, no decoration. The selected row is scrolled into view once the list is laid out.
SelectionListView {
    id: list

    property url placeholderSource
    signal rowTapped(int row)

    // The named text style of the second line.
    readonly property QtObject messageConfig: QtObject {
        readonly property color color: "#9ecfca"
    }

    objectName: "listagem"

    delegate: IconItemRow {
        accessibleName: descricao
        objectName: "row" + index
        rowIndex: index
        title: descricao
        message: texto_lista
        messageColor: list.messageConfig.color
        iconSource: icone
        noImage: semImagem
        placeholderSource: list.placeholderSource
        selected: index === list.selectedIndex
        onTapped: list.rowTapped(index)

        // The chosen row stands out: a teal wash and a bar on its left.
        Rectangle {
            anchors.fill: parent
            visible: parent.selected
            color: "#26a69a"
            opacity: 0.18
        }
        Rectangle {
            width: 5
            height: parent.height
            visible: parent.selected
            color: "#26a69a"
        }
    }
}
