import QtQuick
import QtQuick.Controls
import Tillora

// A glowing panel: rounded 16, a diagonal gradient, a thin tinted border and, in the
// dark theme, a neon glow of strength `glow` (0.15 to 0.9).
Pane {
    id: panel
    property real glow: 0.35
    property color tint: Theme.primary
    padding: 16

    background: Item {
        GlowBox {
            anchors.fill: parent
            anchors.margins: -bleed
            decoration: Hud.hudPanel(Theme.dark, panel.glow, panel.tint)
        }
    }
}
