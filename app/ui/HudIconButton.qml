import QtQuick
import QtQuick.Controls
import Tillora

// A round icon button; `text` is its accessible name and tooltip.
AbstractButton {
    id: button
    property string iconName
    property color iconColor: Theme.onSurfaceVariant
    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    HudToolTip {
        visible: button.hovered && button.text !== ""
        text: button.text
    }
    contentItem: HudIcon {
        name: button.iconName
        size: 22
        color: button.iconColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        opacity: button.enabled ? 1 : 0.35
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? Theme.alpha(Theme.primary, 0.16) : button.hovered ? Theme.alpha(Theme.primary, 0.08) : "transparent"
    }
}
