import QtQuick
import QtQuick.Controls
import Tillora

// A plain card: surface at 92 % (dark), no elevation, rounded 16, a faint accent border.
Pane {
    padding: 16
    background: Rectangle {
        color: Theme.cardColor
        radius: Theme.cardRadius
        border.color: Theme.cardBorder
        border.width: 1
    }
}
