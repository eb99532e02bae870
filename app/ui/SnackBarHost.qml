import QtQuick
import Tillora

// Shows the app's snack bar (Snack) floating at the bottom; placed once in the root.
Item {
    id: host
    anchors.fill: parent
    z: 1000

    Rectangle {
        id: bar
        objectName: "snack-bar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Snack.showing ? 16 : -height
        width: Math.min(host.width - 32, Math.max(280, message.implicitWidth + 32))
        height: message.implicitHeight + 28
        radius: Theme.snackRadius
        color: Theme.snackBackground
        border.color: Theme.snackBorder
        border.width: 1
        opacity: Snack.showing ? 1 : 0
        visible: opacity > 0
        Accessible.role: Accessible.AlertMessage
        Accessible.name: Snack.text
        Behavior on opacity { NumberAnimation { duration: 150 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 150 } }

        Text {
            id: message
            textFormat: Text.PlainText
            objectName: "snack-text"
            anchors.fill: parent
            anchors.margins: 14
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            verticalAlignment: Text.AlignVCenter
            text: Snack.text
            color: Theme.snackText
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        TapHandler { onTapped: Snack.dismiss() }
    }
}
