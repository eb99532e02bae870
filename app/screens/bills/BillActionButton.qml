import QtQuick
import Tillora

// A HudButton with an icon before its text; `tone` colours both (red for "Remove").
HudButton {
    id: button
    property string iconName
    property color tone: button.filled ? Theme.onPrimary : Theme.primary

    component IconText: Item {
        id: label
        property string iconName
        property string text
        property font font
        property color tone
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            HudIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: label.iconName
                size: 18
                color: label.tone
            }
            HudText {
                anchors.verticalCenter: parent.verticalCenter
                text: label.text
                font: label.font
                color: label.tone
            }
        }
    }

    contentItem: IconText {
        iconName: button.iconName
        text: button.text
        font: button.font
        tone: button.tone
        opacity: button.enabled ? 1 : 0.45
    }
}
