import QtQuick
import QtQuick.Controls

// The screens' busy indicator bi_busy: a ring that a screen reader hears as "Carregando" while it turns.
BusyIndicator {
    objectName: "bi_busy"
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Carregando"
    Accessible.ignored: !running
}
