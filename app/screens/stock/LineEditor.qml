pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The receive line editor: quantities, prices, GST and expiry of one line. The
// receiving screen drops lines with nothing received when it closes.
BottomSheet {
    id: sheet
    objectName: "recv-line-editor"
    required property LineEditorController editor
    required property ReceiveScreenController screen
    bottomPadding: 16 + sheet.editor.keyboardHeight

    // The screen lets go of the editor only once the sheet is gone.
    onClosed: sheet.destroy()
    Component.onDestruction: sheet.screen.lineEditorClosed(sheet.editor)
    Connections {
        target: sheet.editor
        function onCloseRequested() { sheet.close() }
    }

    component NumberField: HudField {
        id: numberField
        required property string key
        Layout.fillWidth: true
        fieldObjectName: "recv-" + numberField.key
        label: sheet.editor.labels[numberField.key] ?? ""
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        Component.onCompleted: numberField.text = sheet.editor.text(numberField.key)
        onTextChanged: sheet.editor.setText(numberField.key, numberField.text)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        HudText {
            Layout.fillWidth: true
            text: sheet.editor.name
            color: Theme.onSurface
            font: Theme.titleMedium
            wrapMode: Text.WordWrap
        }
        HudText {
            objectName: "recv-from"
            visible: sheet.editor.fromLine !== ""
            Layout.fillWidth: true
            text: sheet.editor.fromLine
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        RowLayout {
            spacing: 8
            NumberField { key: "qty" }
            NumberField { key: "free" }
        }
        RowLayout {
            spacing: 8
            NumberField { key: "cost" }
            NumberField { key: "mrp" }
            NumberField { key: "tax" }
        }
        ItemDelegate {
            id: expiryRow
            objectName: "recv-expiry"
            Layout.fillWidth: true
            Accessible.name: sheet.editor.expiryTitle
            onClicked: sheet.editor.chooseExpiry()
            contentItem: RowLayout {
                spacing: 12
                HudIcon {
                    name: "event"
                    color: Theme.onSurfaceVariant
                }
                HudText {
                    objectName: "recv-expiry-title"
                    Layout.fillWidth: true
                    text: sheet.editor.expiryTitle
                    color: Theme.onSurface
                    font: Theme.bodyLarge
                }
                HudIconButton {
                    objectName: "recv-expiry-clear"
                    visible: sheet.editor.hasExpiry
                    iconName: "close"
                    text: qsTr("Clear")
                    onClicked: sheet.editor.clearExpiry()
                }
            }
        }
        RowLayout {
            spacing: 8
            HudButton {
                id: removeButton
                objectName: "recv-remove"
                kind: "text"
                text: qsTr("Remove")
                onClicked: sheet.editor.remove()
                contentItem: RowLayout {
                    spacing: 6
                    HudIcon {
                        name: "delete"
                        size: 18
                        color: Theme.red
                    }
                    HudText {
                        text: removeButton.text
                        font: removeButton.font
                        color: Theme.red
                    }
                }
            }
            Item {
                Layout.fillWidth: true
            }
            HudButton {
                objectName: "recv-done"
                text: qsTr("Done")
                onClicked: sheet.editor.done()
            }
        }
    }
}
