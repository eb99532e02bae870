import QtQuick
import QtQuick.Controls
import Tillora

// A chip: rounded 20, the chip background and an outline; `checkable` makes it a
// filter chip that shows its checked state in the accent.
AbstractButton {
    id: chip
    property string iconName
    // The label's pixel size.
    property int labelSize: 14
    leftPadding: 12
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    Accessible.name: text
    Accessible.onPressAction: if (enabled) { if (checkable) toggle(); clicked() }

    contentItem: Row {
        spacing: 6
        HudIcon {
            visible: chip.iconName !== ""
            name: chip.iconName
            size: 18
            color: chip.checked ? Theme.primary : Theme.onSurfaceVariant
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            textFormat: Text.PlainText
            text: chip.text
            color: chip.checked ? Theme.primary : Theme.onSurface
            font.pixelSize: chip.labelSize
            font.weight: chip.checked ? 700 : 500
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        implicitHeight: 32
        radius: Theme.chipRadius
        color: chip.checked ? Theme.segmentSelected : Theme.chipBackground
        border.width: 1
        border.color: chip.checked ? Theme.primary : Theme.outline
        opacity: chip.enabled ? 1 : 0.5
    }
}
