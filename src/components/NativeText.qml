import QtQuick
import QtQuick.Controls

// The single-line text input of the screens: a text field kept over the component's own area, which
// mirrors its properties and reports the return key (enter) and the back key (back). The field exists
// only while the component is on the display; coming back gives a fresh one with the same text, mask
// and return key label. A screen reader hears the field by accessibleName (the prompt when unset), and
// its text as the value; Backspace in it edits, never goes back.
FocusScope {
    id: root

    property string text: ""
    property string prompt: ""
    property bool displayAsPassword: false
    property string returnKeyLabel: "default"
    property string accessibleName: prompt
    readonly property alias field: loader.item

    signal enter()
    signal back()

    implicitWidth: 80
    implicitHeight: 27
    activeFocusOnTab: true

    function enterKeyType(label) {
        switch (label) {
        case "go": return Qt.EnterKeyGo
        case "next": return Qt.EnterKeyNext
        case "search": return Qt.EnterKeySearch
        case "send": return Qt.EnterKeySend
        case "done": return Qt.EnterKeyDone
        default: return Qt.EnterKeyDefault
        }
    }
    function isBackKey(key) { return key === Qt.Key_Back || key === Qt.Key_Escape }
    function isReturnKey(key) { return key === Qt.Key_Return || key === Qt.Key_Enter }

    Rectangle {
        id: rt_fundo
        objectName: "rt_fundo"
        anchors.fill: parent
        radius: 3
        color: "#303030"
        border.color: root.activeFocus ? "#80cbc4" : "#606060"
    }

    // Measures one line of text: the field is as high as this.
    Label {
        id: lb_size
        objectName: "lb_size"
        visible: false
        text: "Hg"
        font.pixelSize: 15
    }

    Label {
        id: lb_prompt
        objectName: "lb_prompt"
        x: 7
        width: Math.max(0, root.width - 14)
        anchors.verticalCenter: parent.verticalCenter
        text: root.prompt
        visible: root.text === ""
        Accessible.ignored: true
        color: "#9e9e9e"
        font.pixelSize: 15
        elide: Text.ElideRight
    }

    FocusFrame { focused: root.activeFocus }

    Loader {
        id: loader
        // Placed as the component is: 7 units in from each side, one line high, centred vertically.
        active: root.visible && root.width >= 10 && root.height > 0
        x: 7
        width: Math.max(0, root.width - 14)
        height: lb_size.implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        focus: true
        sourceComponent: TextField {
            objectName: (root.objectName || "nativeText") + "_field"
            focus: true
            background: null
            padding: 0
            topPadding: 0
            bottomPadding: 0
            leftPadding: 0
            rightPadding: 0
            topInset: 0
            bottomInset: 0
            text: root.text
            color: "#ffffff"
            font.family: "sans-serif"
            font.pixelSize: 15
            readOnly: !root.enabled
            echoMode: root.displayAsPassword ? TextInput.Password : TextInput.Normal
            placeholderText: ""
            Accessible.role: Accessible.EditableText
            Accessible.name: root.accessibleName
            // A password field is announced as one, so a reader does not speak what is typed; Qt then
            // gives it no name, and its description says it instead.
            Accessible.description: root.displayAsPassword ? root.accessibleName
                                    : root.prompt !== root.accessibleName ? root.prompt : ""
            Accessible.passwordEdit: root.displayAsPassword
            EnterKey.type: root.enterKeyType(root.returnKeyLabel)
            verticalAlignment: TextInput.AlignVCenter
            selectByMouse: true
            onTextChanged: if (root.text !== text) root.text = text
            Keys.onPressed: (event) => {
                if (root.isBackKey(event.key))
                    event.accepted = true // the back key pressed here must not also act on the screen stack
            }
            Keys.onReleased: (event) => {
                if (root.isBackKey(event.key)) {
                    event.accepted = true
                    root.back()
                } else if (root.isReturnKey(event.key)) {
                    event.accepted = true
                    root.enter()
                }
            }
        }
    }
}
