import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import MerovanTV.Components
import MerovanTV.Views

// The body of the network and language screens: the banner, an explanation, the choices, an optional
// area under the list (the network's tooltip) and the advance button.
ColumnLayout {
    id: body

    property ConfiguracaoLista ctl
    property string explicacao
    property url placeholderSource
    property string listName
    readonly property alias list: choices
    default property alias extra: extraArea.data

    spacing: 0

    ErrorBanner {
        Layout.fillWidth: true
        text: body.ctl ? body.ctl.lb_error : ""
        notice: body.ctl ? body.ctl.lb_notice : false
    }
    Label {
        Layout.fillWidth: true
        Layout.margins: 12
        text: body.explicacao
        visible: text !== ""
        wrapMode: Text.Wrap
        color: "#d0d0d0"
        font.pixelSize: 15
    }
    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
        ConfiguracaoListView {
            id: choices
            anchors.fill: parent
            accessibleName: body.listName
            model: body.ctl ? body.ctl.listagem : null
            selectedIndex: body.ctl ? body.ctl.listagemIndex : -1
            placeholderSource: body.placeholderSource
            onRowTapped: (row) => body.ctl.listagemTapped(row)
        }
        BusyRing {
            objectName: "bi_busy"
            anchors.centerIn: parent
            running: body.ctl ? body.ctl.bi_busy : false
            visible: running
        }
    }
    Item {
        id: extraArea
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
        visible: children.length > 0
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 68
        color: "#141414"
        ConfiguracaoBotaoAvancar {
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            onClicked: body.ctl.executaPassos("A")
        }
    }
}
