import QtQuick
import QtQuick.Controls
import Tillora

// The date dialog; ask::askDate opens it.
HudDialog {
    id: dialog
    objectName: "ask-date-dialog"
    required property AskDate ask
    title: ask.title
    width: Math.min(360, (parent ? parent.width : 360) - 32)
    onClosed: ask.cancel()

    contentItem: DatePicker { model: dialog.ask.picker }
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
            onClicked: dialog.ask.acceptPicked()
        }
    ]
}
