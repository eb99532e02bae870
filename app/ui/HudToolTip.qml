import QtQuick
import QtQuick.Controls
import Tillora

// A tool tip in the theme that shows its text as plain text (the style's own reads
// markup); its text is its accessible name.
ToolTip {
    id: tip
    contentItem: Text {
        textFormat: Text.PlainText
        text: tip.text
        font.pixelSize: 12
        wrapMode: Text.Wrap
        color: Theme.snackText
        Accessible.role: Accessible.ToolTip
        Accessible.name: text
    }
    background: Rectangle {
        color: Theme.snackBackground
        radius: 8
        border.color: Theme.outline
        border.width: 1
    }
}
