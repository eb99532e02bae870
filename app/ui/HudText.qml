import QtQuick
import Tillora

// The app's text: always plain text, so a name or message from outside can never
// act as markup (no images fetched, no links, no styling), and always in the
// accessible tree as static text named by what it reads.
Text {
    textFormat: Text.PlainText
    color: Theme.onSurface
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
