import QtQuick
import QtQuick.Controls

// The look of the media format list: an open button and a label showing the selection; the states
// normal (closed), open and disabled (half opacity). The drop-down list and its scroller are made when
// it opens and dropped when it closes. It opens upwards, from the controls bar at the bottom. Tab
// reaches it, a tap does not focus it; Enter, Space and the up and down arrows open it (a format is
// chosen in the open list, never by a key on the closed one: each change restarts the download), where
// the arrows move, Enter or Space chooses and Escape closes.
ComboBox {
    id: list

    readonly property string skinState: !enabled ? "disabled" : popup.visible ? "open" : "normal"

    // Wide enough for the longest format name beside the open button, within bounds that leave the bar
    // its other controls; a longer name is cut at its end. The label alone pads the text: the style's
    // own padding would take its room twice.
    readonly property real labelPadding: 8
    readonly property real widestName: {
        let widest = 0
        for (let i = 0; i < count; ++i)
            widest = Math.max(widest, nameMetrics.advanceWidth(textAt(i)))
        return Math.ceil(widest)
    }
    implicitWidth: Math.max(120, Math.min(240, widestName + 2 * labelPadding + implicitHeight + 4))
    implicitHeight: 32
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    Accessible.role: Accessible.ComboBox
    Accessible.name: "Formato"
    Accessible.description: displayText

    FontMetrics {
        id: nameMetrics
        font.family: list.font.family
        font.pixelSize: 14
    }
    opacity: enabled ? 1 : 0.5
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: popup.open()
    Keys.onEnterPressed: popup.open()
    Keys.onUpPressed: popup.open()
    Keys.onDownPressed: popup.open()

    FocusFrame {}

    // The highlighted entry, chosen from the open list by a key: reported as a tap on it is (the owner
    // binds currentIndex to what it then plays).
    function choose() {
        const index = list.highlightedIndex
        list.popup.close()
        if (index >= 0)
            list.activated(index)
    }

    background: Rectangle {
        radius: 4
        color: list.skinState === "open" ? "#1d4e89" : list.pressed ? "#262626" : "#3a3a3a"
        border.width: 1
        border.color: "#5a5a5a"
    }
    contentItem: Label {
        objectName: "label"
        leftPadding: list.labelPadding
        rightPadding: list.indicator.width + list.labelPadding
        text: list.displayText
        color: "white"
        font.pixelSize: 14
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    indicator: Rectangle {
        objectName: "openButton"
        x: list.width - width
        width: list.height
        height: list.height
        radius: 4
        color: list.skinState === "open" ? "#2963a6" : "#4a4a4a"
        Canvas {
            anchors.centerIn: parent
            width: 10
            height: 6
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = "white"
                ctx.moveTo(0, 6)
                ctx.lineTo(10, 6)
                ctx.lineTo(5, 0)
                ctx.closePath()
                ctx.fill()
            }
        }
    }
    delegate: ItemDelegate {
        id: entry
        required property int index
        width: ListView.view ? ListView.view.width : list.width
        height: 36
        text: list.textAt(index)
        highlighted: list.highlightedIndex === index
        Accessible.role: Accessible.ListItem
        Accessible.name: text
        Accessible.selected: list.currentIndex === index
        contentItem: Label {
            text: entry.text
            Accessible.ignored: true
            color: "white"
            font.pixelSize: 14
            verticalAlignment: Text.AlignVCenter
        }
    }
    popup: Popup {
        objectName: "formatPopup"
        // Open, it holds the focus, so that the back key closes the list instead of leaving the player.
        focus: true
        y: -height
        width: list.width
        height: Math.min(list.count * 36, 180) + 2
        padding: 1
        background: Rectangle {
            color: "#202020"
            border.color: "#5a5a5a"
        }
        // The open list takes the keys: the arrows move the highlight, Enter or Space chooses.
        contentItem: Loader {
            active: list.popup.visible
            focus: true
            sourceComponent: ListView {
                objectName: "formatList"
                Accessible.role: Accessible.List
                Accessible.name: "Formatos"
                focus: true
                Keys.onUpPressed: list.decrementCurrentIndex()
                Keys.onDownPressed: list.incrementCurrentIndex()
                Keys.onReturnPressed: list.choose()
                Keys.onEnterPressed: list.choose()
                Keys.onSpacePressed: list.choose()
                clip: true
                model: list.delegateModel
                currentIndex: list.highlightedIndex
                ScrollIndicator.vertical: ScrollIndicator {}
            }
        }
    }
}
