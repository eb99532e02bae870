import QtQuick
import Tillora

// A thin glowing progress bar; `value` is a fraction, clamped to 0..1.
Item {
    id: row
    property real value: 0
    readonly property real fraction: PieceMath.fraction(value)
    implicitHeight: 8
    implicitWidth: 120
    Accessible.role: Accessible.ProgressBar
    Accessible.name: Math.round(fraction * 100) + " %"

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.surfaceContainerHighest
    }
    Item {
        objectName: "progress-fill"
        width: row.width * row.fraction
        height: row.height
        visible: width > 0
        GlowBox {
            anchors.fill: parent
            anchors.margins: -bleed
            decoration: ({
                radius: 8,
                gradientStart: Theme.alpha(Theme.accent, 0.65),
                gradientEnd: Theme.accent,
                begin: Qt.point(0, 0.5),
                end: Qt.point(1, 0.5),
                shadows: Hud.neonGlow(Theme.accent, 0.5)
            })
        }
    }
}
