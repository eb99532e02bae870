import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The scan-to-pay panel: the UPI link of the amount as a QR code, black on white
// in the dark theme too; a hint line when there is no link.
Item {
    id: root
    property real amount: 0

    implicitWidth: ctl.hasLink ? panel.implicitWidth : hint.implicitWidth
    implicitHeight: ctl.hasLink ? panel.implicitHeight : hint.implicitHeight

    UpiQrController {
        id: ctl
        session: App.session
        amount: root.amount
    }

    HudText {
        id: hint
        objectName: "upi-hint"
        visible: !ctl.hasLink
        width: root.width
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        opacity: 0.8
        text: qsTr("To show a scan-to-pay QR, set your UPI ID on the website: Settings → UPI.")
    }

    Rectangle {
        id: panel
        objectName: "upi-qr"
        visible: ctl.hasLink
        anchors.horizontalCenter: parent.horizontalCenter
        color: "white"
        radius: 16
        implicitWidth: Math.max(column.implicitWidth, 180) + 24
        implicitHeight: column.implicitHeight + 24
        width: Math.min(root.width, implicitWidth)
        height: implicitHeight

        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 12
            spacing: 6

            HudText {
                Layout.alignment: Qt.AlignHCenter
                color: "black"
                font.pixelSize: 16
                font.weight: 800
                text: ctl.title
            }
            QrCodeItem {
                objectName: "upi-qr-code"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 180
                Layout.preferredHeight: 180
                margin: 10
                text: ctl.link
            }
            HudText {
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                color: "#1f1f1f"
                font.pixelSize: 12
                text: ctl.payee
            }
            HudText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                color: "#6b6b6b"
                font.pixelSize: 12
                text: qsTr("Check the payment on your UPI app before completing the sale.")
            }
        }
    }
}
