import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The number dialog; ask::askNumber opens it.
HudDialog {
    id: dialog
    objectName: "ask-number-dialog"
    required property AskNumber ask
    title: ask.title
    onOpened: input.field.forceActiveFocus()
    onClosed: ask.cancel()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 12
        HudText {
            visible: dialog.ask.message !== ""
            Layout.fillWidth: true
            text: dialog.ask.message
            color: Theme.onSurface
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        HudField {
            id: input
            Layout.fillWidth: true
            fieldObjectName: "ask-number"
            label: dialog.ask.label
            helper: dialog.ask.helper
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            Component.onCompleted: text = dialog.ask.initialText
            onAccepted: dialog.ask.accept(text)
        }
    }
    actions: [
        HudButton {
            objectName: "ask-cancel"
            kind: "text"
            text: dialog.ask.cancelText
            onClicked: dialog.ask.cancel()
        },
        HudButton {
            objectName: "ask-ok"
            text: dialog.ask.okText
            onClicked: dialog.ask.accept(input.text)
        }
    ]
}
