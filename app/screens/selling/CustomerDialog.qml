pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The customer pick: search by name or mobile; a row, "Walk-in customer" or Cancel.
// The answer goes to `opener.customerPicked()` once: a customer object, or nothing.
HudDialog {
    id: dialog
    objectName: "customer-dialog"
    required property var opener
    property bool answered: false
    title: qsTr("Customer")

    function finish(answer) {
        if (answered)
            return
        answered = true
        ctl.close()
        dialog.opener.customerPicked(answer)
        close()
    }

    onOpened: field.forceActiveFocus()
    onClosed: {
        finish(undefined)
        destroy()
    }

    CustomerDialogController {
        id: ctl
    }

    ColumnLayout {
        width: parent.width
        spacing: 8
        TextField {
            id: field
            objectName: "customer-q"
            Layout.fillWidth: true
            placeholderText: qsTr("Name or mobile")
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            leftPadding: 40
            Accessible.name: placeholderText
            onTextEdited: ctl.query = text
            background: Rectangle {
                implicitHeight: 44
                radius: Theme.fieldRadius
                color: Theme.fieldFill
                border.width: field.activeFocus ? 1.6 : 1
                border.color: field.activeFocus ? Theme.primary : Theme.outline
            }
            HudIcon {
                name: "search"
                size: 20
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        HudText {
            objectName: "customer-message"
            visible: ctl.message !== ""
            Layout.fillWidth: true
            text: ctl.message
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        ListView {
            id: list
            objectName: "customer-results"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            clip: true
            model: ctl.results
            delegate: ItemDelegate {
                id: row
                required property var modelData
                required property int index
                objectName: "customer-row-" + row.index
                width: ListView.view.width
                Accessible.name: row.modelData.name
                onClicked: dialog.finish(ctl.customerAt(row.index))
                contentItem: ColumnLayout {
                    spacing: 2
                    HudText {
                        Layout.fillWidth: true
                        text: row.modelData.name
                        color: Theme.onSurface
                        font: Theme.bodyLarge
                        elide: Text.ElideRight
                    }
                    HudText {
                        Layout.fillWidth: true
                        text: row.modelData.detail
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    footer: Item {
        implicitHeight: buttons.implicitHeight + 16
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 16
            spacing: 8
            HudButton {
                objectName: "customer-walk-in"
                kind: "text"
                text: qsTr("Walk-in customer")
                onClicked: dialog.finish(ctl.walkIn())
            }
            HudButton {
                objectName: "customer-cancel"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: dialog.finish(undefined)
            }
        }
    }
}
