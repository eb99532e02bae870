import QtQuick
import Tillora

// A small rounded badge: a count or a short word, in a meaning colour.
Rectangle {
    id: badge
    property string text
    property color tone: Theme.accent
    implicitWidth: Math.max(implicitHeight, label.implicitWidth + 12)
    implicitHeight: 20
    radius: height / 2
    color: tone
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Text {
        id: label
        textFormat: Text.PlainText
        anchors.centerIn: parent
        text: badge.text
        color: Theme.onPrimary
        font.pixelSize: 11
        font.weight: 800
    }
}
