import QtQuick
import Tillora

// A Material icon by name ("inventory_2", "receipt_long", ...), drawn from the icon font.
Text {
    id: icon
    textFormat: Text.PlainText
    property string name
    property real size: 24
    property bool glow: false          // a soft shadow of the icon's colour
    property real glowBlur: 16
    property real glowOpacity: 0.6
    text: name
    color: Theme.onSurfaceVariant
    font.family: Theme.iconFamily
    font.pixelSize: size
    renderType: Text.QtRendering
    Accessible.ignored: true

    TextGlow {
        visible: icon.glow
        z: -1
        anchors.fill: parent
        anchors.margins: -bleed
        text: icon.text
        font: icon.font
        color: Theme.alpha(icon.color, icon.glowOpacity)
        blurRadius: icon.glowBlur
    }
}
