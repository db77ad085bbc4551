import QtQuick
import QtQuick.Controls

// A list row with an icon, a title and a second line. Its background is drawn in three layers: the
// row's state colour (pressed, selected, hover, or the alternating colour), a shade (dark gradient when
// pressed or selected; over a producer's own colour a lighter one), and the border.
// For a screen reader the row is one list item named by its kind and title (accessibleName), its second
// line the description; in a list that has the keyboard focus the current row carries it: Enter and
// Space tap it in the middle; with a right-hand mark (decorationSource), Right or I taps the mark.
Item {
    id: row

    property string title: ""
    property string message: ""
    property url iconSource
    property url placeholderSource
    // The row has no image at all: neither its icon nor the placeholder shows.
    property bool noImage: false
    property url decorationSource
    property color titleColor: "white"
    property color messageColor: "#b0b0b0"
    property bool selected: false
    property bool summary: false
    // Over a producer's own background colour the state colour is only a tint.
    property bool producerColoured: false
    property bool tinted: false
    property bool opaqueBackgrounds: true
    property int rowIndex: 0
    // What a screen reader calls the row ("Canal ao vivo: Aurora Ao Vivo"); the title when unset.
    property string accessibleName: title
    // What the right-hand mark does, said after the second line ("Informações: seta para a direita").
    property string decorationName: ""

    readonly property bool pressed: tap.pressed
    readonly property color stateColour: pressed ? "#455a64" : selected ? "#37474f"
                                       : hover.hovered ? "#303030"
                                       : (rowIndex % 2 === 0 ? "#1c1c1c" : "#242424")

    signal tapped(real fraction)

    // Where a key press taps: the middle, or the right-hand mark.
    readonly property real middleFraction: 0.5
    readonly property real decorationFraction: 0.9

    // A list gives the focus to its current row.
    focus: ListView.isCurrentItem
    Accessible.role: Accessible.ListItem
    Accessible.name: accessibleName
    Accessible.description: decorationName !== "" ? (message !== "" ? message + ". " : "") + decorationName : message
    Accessible.selected: selected
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: row.tapped(row.middleFraction)

    function pressKey(event) {
        switch (event.key) {
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            row.tapped(row.middleFraction)
            break
        case Qt.Key_Right:
        case Qt.Key_I:
            if (decoration.visible)
                row.tapped(row.decorationFraction)
            else
                return
            break
        default:
            return
        }
        event.accepted = true
    }
    Keys.onPressed: (event) => pressKey(event)

    width: ListView.view ? ListView.view.width : 480
    height: summary ? Math.max(100, texts.implicitHeight + 20) : 64

    // Layer 1: the state colour, a 20% tint on channel and media rows, none on the summary row.
    Rectangle {
        anchors.fill: parent
        visible: row.tinted
        color: row.stateColour
        opacity: row.summary ? 0 : 0.2
    }
    // Layer 2: the shade.
    Rectangle {
        anchors.fill: parent
        visible: row.pressed || row.selected || row.producerColoured || (row.opaqueBackgrounds && !row.tinted)
        color: (row.pressed || row.selected || row.producerColoured) ? "transparent" : row.stateColour
        gradient: (row.pressed || row.selected) ? pressedShade : row.producerColoured ? lightShade : null
    }
    Gradient {
        id: pressedShade
        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.4) }
        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.2) }
    }
    Gradient {
        id: lightShade
        GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.2) }
        GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.1) }
    }
    // Layer 3: the border.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#40ffffff"
    }

    Image {
        id: icon
        objectName: "icone"
        x: 8
        width: 48
        height: 48
        anchors.verticalCenter: parent.verticalCenter
        source: row.noImage ? "" : row.iconSource.toString() !== "" ? row.iconSource : row.placeholderSource
        visible: source.toString() !== ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        onStatusChanged: if (status === Image.Error && !row.noImage && source !== row.placeholderSource) source = row.placeholderSource
    }
    Column {
        id: texts
        anchors.left: icon.visible ? icon.right : parent.left
        anchors.right: decoration.visible ? decoration.left : parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Label {
            width: parent.width
            Accessible.ignored: true
            visible: row.title !== ""
            text: row.title
            color: row.titleColor
            font.pixelSize: 17
            font.bold: true
            elide: Text.ElideRight
        }
        Label {
            width: parent.width
            Accessible.ignored: true
            visible: row.message !== ""
            text: row.message
            color: row.messageColor
            font.pixelSize: 14
            wrapMode: row.summary ? Text.Wrap : Text.NoWrap
            elide: row.summary ? Text.ElideNone : Text.ElideRight
            maximumLineCount: row.summary ? 1000 : 1
        }
    }
    // The right fifth's mark (the producer page opens the information screens there).
    Image {
        id: decoration
        objectName: "decoracao"
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        source: row.decorationSource
        visible: source.toString() !== ""
        fillMode: Image.PreserveAspectFit
    }

    FocusFrame {}
    HoverHandler { id: hover }
    TapHandler {
        id: tap
        onTapped: (eventPoint) => row.tapped(row.width > 0 ? eventPoint.position.x / row.width : 0)
    }
}
