import QtQuick
import QtQuick.Layouts
import Tillora

// A titled glowing panel that groups one section of a screen:
// SectionCard { title: qsTr("Today"); icon: "insights"; trailing: Button {...}; <content> }
HudPanel {
    id: card
    property string title
    property string icon: "label"
    property alias trailing: trailingSlot.data
    default property alias content: body.data

    glow: 0.35
    leftPadding: 16
    topPadding: 14
    rightPadding: 16
    bottomPadding: 16

    ColumnLayout {
        width: card.availableWidth
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            // The accent bar.
            Item {
                implicitWidth: 4
                implicitHeight: 18
                GlowBox {
                    anchors.fill: parent
                    anchors.margins: -bleed
                    decoration: ({
                        radius: 2,
                        gradientStart: Theme.accent,
                        gradientEnd: Theme.secondary,
                        begin: Qt.point(0, 0),
                        end: Qt.point(0, 1),
                        shadows: Hud.neonGlow(Theme.accent, 0.5)
                    })
                }
            }
            Item { implicitWidth: 10 }
            HudIcon {
                name: card.icon
                size: 18
                color: Theme.accent
            }
            Item { implicitWidth: 8 }
            Text {
                textFormat: Text.PlainText
                objectName: "section-title"
                Layout.fillWidth: true
                text: card.title.toUpperCase()
                color: Theme.onSurface
                font.family: Theme.titleMedium.family
                font.pixelSize: 14
                font.weight: 800
                font.letterSpacing: 1.1
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: card.title
            }
            Row { id: trailingSlot }
        }
        Item { implicitHeight: 12 }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 0
        }
    }
}
