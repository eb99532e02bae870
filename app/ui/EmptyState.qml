import QtQuick
import QtQuick.Layouts
import Tillora

// The placeholder shown in place of an empty list.
Item {
    id: empty
    property string icon: "inbox"
    property string text
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight + 56

    ColumnLayout {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        y: 28
        width: Math.min(implicitWidth, empty.width)
        spacing: 10
        HudIcon {
            Layout.alignment: Qt.AlignHCenter
            name: empty.icon
            size: 40
            color: Theme.alpha(Theme.accent, 0.7)
            glow: true
            glowBlur: 16
            glowOpacity: 0.6
        }
        HudText {
            objectName: "empty-text"
            Layout.fillWidth: true
            Layout.maximumWidth: empty.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: empty.text
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
        }
    }
}
