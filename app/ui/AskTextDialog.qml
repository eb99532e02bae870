import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The text dialog; ask::askText opens it. Enter adds a line; only OK closes with the text.
HudDialog {
    id: dialog
    objectName: "ask-text-dialog"
    required property AskText ask
    title: ask.title
    onOpened: area.forceActiveFocus()
    onClosed: ask.cancel()

    ColumnLayout {
        width: dialog.availableWidth
        spacing: 4
        ScrollView {
            id: scroller
            Layout.fillWidth: true
            // Between 2 and 5 visible lines.
            readonly property real lineHeight: fontMetrics.lineSpacing
            Layout.preferredHeight: Math.min(Math.max(area.implicitHeight, 2 * lineHeight + 24), 5 * lineHeight + 24)
            TextArea {
                id: area
                objectName: "ask-text"
                color: Theme.onSurface
                wrapMode: TextArea.Wrap
                selectByMouse: true
                padding: 12
                inputMethodHints: Qt.ImhMultiLine
                Accessible.name: dialog.ask.hint
                onTextChanged: {
                    if (length > dialog.ask.maxLength)
                        remove(dialog.ask.maxLength, length)
                    dialog.ask.text = text
                }
                // The hint, drawn as plain text; the style's placeholder reads markup.
                Text {
                    x: area.leftPadding
                    y: area.topPadding
                    width: area.availableWidth
                    visible: area.length === 0 && area.preeditText === ""
                    textFormat: Text.PlainText
                    text: dialog.ask.hint
                    font: area.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.WordWrap
                }
                background: Rectangle {
                    color: "transparent"
                    radius: Theme.fieldRadius
                    border.width: area.activeFocus ? 1.6 : 1
                    border.color: area.activeFocus ? Theme.primary : Theme.outline
                }
            }
        }
        HudText {
            objectName: "ask-text-counter"
            Layout.alignment: Qt.AlignRight
            text: dialog.ask.counterText
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        FontMetrics { id: fontMetrics; font: area.font }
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
            enabled: dialog.ask.okEnabled
            onClicked: dialog.ask.accept(area.text)
        }
    ]
}
