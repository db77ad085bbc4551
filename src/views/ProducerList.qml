import QtQuick
import QtQuick.Controls
import MerovanTV.Components

// The list of producers of the home and search screens: title, second line and logo per row; the row
// last tapped is selected and scrolled into view once the list is laid out.
SelectionListView {
    id: list

    signal rowTapped(int row)

    objectName: "listagem"

    delegate: IconItemRow {
        objectName: "row" + index
        rowIndex: index
        title: descricao
        accessibleName: "Produtora: " + descricao
        message: mensagem
        iconSource: icone
        noImage: semImagem
        placeholderSource: AppImages.icon("produtora")
        selected: index === list.selectedIndex
        onTapped: list.rowTapped(index)
    }
}
