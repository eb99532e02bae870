import QtQuick
import QtQuick.Layouts
import Tillora

// A HudButton with an icon before its text; `tone` colours both (red for "Remove").
HudButton {
    id: button
    property string iconName
    property color tone: button.filled ? Theme.onPrimary : Theme.primary

    contentItem: RowLayout {
        spacing: 8
        opacity: button.enabled ? 1 : 0.45
        Item { Layout.fillWidth: true }
        HudIcon {
            name: button.iconName
            size: 18
            color: button.tone
        }
        Text {
            text: button.text
            font: button.font
            color: button.tone
            elide: Text.ElideRight
            Layout.maximumWidth: button.availableWidth - 26
        }
        Item { Layout.fillWidth: true }
    }
}
