import QtQuick
import Tillora

// A text of the suite link's pages: plain text (never markup), wrapped, and read
// out by screen readers.
Text {
    textFormat: Text.PlainText
    wrapMode: Text.WordWrap
    color: Theme.onSurface
    font: Theme.bodyMedium
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
