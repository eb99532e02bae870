import QtQuick
import Tillora

// A HudButton with an icon before its text; `tone` colours both (red for "Remove").
HudButton {
    id: button
    property string iconName
    property color tone: button.filled ? Theme.onPrimary : Theme.primary

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        opacity: button.enabled ? 1 : 0.45
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            HudIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.tone
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.tone
            }
        }
    }
}
