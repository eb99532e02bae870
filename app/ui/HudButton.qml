import QtQuick
import QtQuick.Controls
import Tillora

// The app's button: kind "filled" (accent), "outlined" or "text". Its accessible
// name is its text and it answers the accessibility press action.
Button {
    id: button
    property string kind: "filled"
    readonly property bool filled: kind === "filled"
    readonly property bool outlined: kind === "outlined"

    leftPadding: filled ? 18 : 12
    rightPadding: filled ? 18 : 12
    topPadding: filled ? 14 : 10
    bottomPadding: filled ? 14 : 10
    font: filled ? Theme.buttonLabel : Theme.outlinedButtonLabel
    flat: !filled
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: Text {
        textFormat: Text.PlainText
        text: button.text
        font: button.font
        color: button.filled ? Theme.onPrimary : Theme.primary
        opacity: button.enabled ? 1 : 0.45
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 64
        radius: Theme.buttonRadius
        color: button.filled ? (button.enabled ? Theme.primary : Theme.alpha(Theme.onSurface, 0.12))
                             : (button.down ? Theme.alpha(Theme.primary, 0.12)
                                            : button.hovered ? Theme.alpha(Theme.primary, 0.06) : "transparent")
        border.width: button.outlined ? 1 : 0
        border.color: Theme.outlinedButtonBorder
    }
}
