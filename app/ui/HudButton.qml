import QtQuick
import QtQuick.Controls
import Tillora

// The app's button: kind "filled" (accent), "tonal" (accent tint), "outlined" or
// "text", with an optional icon before its text, both in `tone`. Its accessible name is its text
// (the icon is decoration) and it answers the accessibility press action. Texts show
// as written, never upper-cased by the style.
Button {
    id: button
    property string kind: "filled"
    property string iconName
    property real iconSize: 20
    readonly property bool filled: kind === "filled"
    readonly property bool tonal: kind === "tonal"
    readonly property bool outlined: kind === "outlined"
    property color tone: filled ? Theme.onPrimary : Theme.primary

    leftPadding: filled || tonal ? 18 : 12
    rightPadding: filled || tonal ? 18 : 12
    topPadding: filled || tonal ? 14 : 10
    bottomPadding: filled || tonal ? 14 : 10
    font: filled || tonal ? Theme.buttonLabel : Theme.outlinedButtonLabel
    flat: !filled
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Item {
        // The whole text and icon, whatever width the button was given: a width taken
        // from the row would follow the elided label and never grow back.
        implicitWidth: (button.iconName !== "" ? button.iconSize + row.spacing : 0) + label.implicitWidth
        implicitHeight: row.implicitHeight
        opacity: button.enabled ? 1 : 0.45
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            HudIcon {
                visible: button.iconName !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: button.iconSize
                color: button.tone
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.availableWidth - (button.iconName !== "" ? button.iconSize + row.spacing : 0))
                textFormat: Text.PlainText
                text: button.text
                // The button's font, never upper-cased: a user that sets one of the
                // font's parts drops the theme's font and gets the style's capitals,
                // and pop-ups do not inherit the screen's font.
                font.family: button.font.family
                font.pixelSize: button.font.pixelSize
                font.weight: button.font.weight
                font.letterSpacing: button.font.letterSpacing
                font.capitalization: Font.MixedCase
                color: button.tone
                elide: Text.ElideRight
            }
        }
    }
    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 64
        radius: Theme.buttonRadius
        color: button.filled ? (button.enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.12))
             : button.tonal ? Theme.alpha(Theme.primary, button.down ? 0.28 : 0.18)
             : (button.down ? Theme.alpha(Theme.primary, 0.12)
                            : button.hovered ? Theme.alpha(Theme.primary, 0.06) : "transparent")
        border.width: button.outlined ? 1 : 0
        border.color: Theme.outlinedButtonBorder
    }
}
