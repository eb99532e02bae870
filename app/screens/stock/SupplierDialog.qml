pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The supplier search of goods receiving. The answer goes to
// `opener.supplierPicked()` once: the chosen supplier object, or nothing.
HudDialog {
    id: dialog
    objectName: "supplier-dialog"
    required property var opener
    property bool answered: false
    width: Math.min(460, (parent ? parent.width : 460) - 24)
    title: qsTr("Supplier")

    function finish(answer) {
        if (dialog.answered)
            return
        dialog.answered = true
        ctl.close()
        dialog.opener.supplierPicked(answer)
        dialog.close()
    }

    onOpened: field.forceActiveFocus()
    onClosed: {
        dialog.finish(undefined)
        dialog.destroy()
    }

    SupplierDialogController {
        id: ctl
    }
    Component.onCompleted: ctl.find("")

    ColumnLayout {
        width: parent.width
        spacing: 8

        TextField {
            id: field
            objectName: "recv-supplier-q"
            Layout.fillWidth: true
            placeholderText: qsTr("Search suppliers")
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            leftPadding: 40
            selectByMouse: true
            Accessible.name: placeholderText
            onTextEdited: ctl.find(text)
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
            Layout.fillWidth: true
            Layout.leftMargin: 12
            text: qsTr("Name, contact person, phone or GSTIN")
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
        ProgressBar {
            objectName: "recv-supplier-loading"
            Layout.fillWidth: true
            visible: ctl.loading
            indeterminate: true
        }
        HudText {
            objectName: "recv-supplier-error"
            visible: !ctl.loading && ctl.error !== ""
            Layout.fillWidth: true
            text: ctl.error
            color: Theme.error
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        HudText {
            objectName: "recv-supplier-none"
            visible: !ctl.loading && ctl.error === "" && ctl.results.count === 0
            Layout.fillWidth: true
            text: ctl.noneText
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        ListView {
            id: list
            objectName: "recv-supplier-results"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 320)
            clip: true
            model: ctl.results
            delegate: ItemDelegate {
                id: hit
                required property var row
                required property int index
                objectName: "recv-supplier-row-" + hit.index
                width: ListView.view.width
                Accessible.name: hit.row.name
                onClicked: dialog.finish(ctl.supplierAt(hit.index))
                contentItem: ColumnLayout {
                    spacing: 2
                    HudText {
                        Layout.fillWidth: true
                        text: hit.row.name
                        color: Theme.onSurface
                        font: Theme.bodyLarge
                        elide: Text.ElideRight
                    }
                    HudText {
                        visible: hit.row.contact !== ""
                        Layout.fillWidth: true
                        text: hit.row.contact
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    actions: [
        HudButton {
            objectName: "recv-supplier-cancel"
            kind: "text"
            text: qsTr("Cancel")
            onClicked: dialog.finish(undefined)
        }
    ]
}
