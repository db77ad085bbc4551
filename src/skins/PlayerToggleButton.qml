import QtQuick

// A player button that stays selected (checked) until tapped again.
PlayerButtonSkin {
    checkable: true
}
