import QtQuick
import Tillora

// Large glowing figures and totals: weight 800, letter spacing 0.3, a soft shadow of
// its colour. GlowText { text: Money.money(total); size: 32 }
Text {
    id: label
    textFormat: Text.PlainText
    property real size: 28
    property var style: Hud.glowText(color, size)
    color: Theme.accent
    font: style.font
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    TextGlow {
        z: -1
        anchors.fill: parent
        anchors.margins: -bleed
        text: label.text
        font: label.font
        color: label.style.shadowColor
        blurRadius: label.style.shadowBlur
        alignment: label.horizontalAlignment | Qt.AlignTop
    }
}
