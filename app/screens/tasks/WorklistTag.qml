import QtQuick
import Tillora

// A small tag of a worklist card: its text in its colour on a box of that colour at 14 %.
Rectangle {
    id: tag
    property string text
    property color tone: Theme.blue
    implicitWidth: tagText.implicitWidth + 14
    implicitHeight: tagText.implicitHeight + 6
    radius: 8
    color: Theme.alpha(tone, 0.14)
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    HudText {
        id: tagText
        anchors.centerIn: parent
        text: tag.text
        color: tag.tone
        // 11.5 px: pixel sizes are whole, point sizes need not be (96 dpi).
        font.pointSize: 11.5 * 0.75
        font.weight: 600
    }
}
