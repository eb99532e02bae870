import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The help page: ask a question, search the help topics, contact support, or open
// the full help centre in the browser. Backend texts are shown as plain text.
Page {
    id: page
    objectName: "zuli-help-page"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property ZuliHelpPageState controller: helpState

    ZuliHelpPageState {
        id: helpState
    }
    Component.onCompleted: helpState.start()

    header: StockPageBar {
        title: "🛟 " + ZuliText.rt("Help & support", I18n.appLang)
        canGoBack: page.stack !== null
        onBack: page.stack.pop()
    }

    HudBackground {
        anchors.fill: parent
    }

    ListView {
        id: list
        objectName: "zuli-help-list"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        clip: true
        model: helpState.topics
        cacheBuffer: 2000

        header: Column {
            width: list.width
            spacing: 12
            bottomPadding: 8

            // The question box and this visit's questions, newest first.
            HudCard {
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 10
                    RowLayout {
                        width: parent.width
                        spacing: 8
                        TextField {
                            id: askField
                            objectName: "zuli-help-ask"
                            Layout.fillWidth: true
                            color: Theme.onSurface
                            selectByMouse: true
                            EnterKey.type: Qt.EnterKeySend
                            Accessible.name: ZuliText.rt("Ask a question about this app", I18n.appLang)
                            text: helpState.question
                            onTextChanged: helpState.question = text
                            onAccepted: helpState.ask()
                            // The hint, drawn as plain text; the style's placeholder reads markup.
                            ZuliPlainText {
                                objectName: "zuli-help-ask-hint"
                                x: askField.leftPadding
                                y: askField.topPadding
                                width: askField.availableWidth
                                visible: askField.length === 0 && askField.preeditText === ""
                                text: ZuliText.rt("Ask a question about this app", I18n.appLang)
                                font: askField.font
                                color: Theme.onSurfaceVariant
                                wrapMode: Text.NoWrap
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                        }
                        HudButton {
                            id: askButton
                            objectName: "zuli-help-ask-button"
                            text: helpState.asking ? "" : ZuliText.rt("Ask", I18n.appLang)
                            Accessible.name: ZuliText.rt("Ask", I18n.appLang)
                            enabled: !helpState.asking
                            onClicked: helpState.ask()
                            BusyIndicator {
                                objectName: "zuli-help-asking"
                                anchors.centerIn: parent
                                width: 16
                                height: 16
                                padding: 0
                                visible: helpState.asking
                                running: visible
                            }
                        }
                    }
                    Repeater {
                        model: helpState.chats
                        delegate: Column {
                            id: chat
                            required property int index
                            required property string question
                            required property string answer
                            required property bool answered
                            required property var sources
                            objectName: "zuli-help-chat-" + index
                            width: parent.width
                            spacing: 6
                            ZuliPlainText {
                                width: parent.width
                                text: "❓ " + chat.question
                                font.weight: 600
                            }
                            ZuliPlainText {
                                objectName: "zuli-help-answer-" + chat.index
                                width: parent.width
                                visible: chat.answered
                                text: chat.answer
                            }
                            Flow {
                                width: parent.width
                                spacing: 6
                                visible: chat.sources.length > 0
                                Repeater {
                                    model: chat.sources
                                    delegate: HudChip {
                                        required property int index
                                        required property string modelData
                                        objectName: "zuli-help-source-" + chat.index + "-" + index
                                        text: "📖 " + modelData
                                        labelSize: 12
                                        onClicked: helpState.focusSource(chat.index, index)
                                    }
                                }
                            }
                        }
                    }
                }
            }

            ZuliPlainText {
                objectName: "zuli-help-offline"
                width: parent.width
                visible: helpState.offline
                text: ZuliText.rt("No internet — showing the help saved on this device.", I18n.appLang)
                color: Theme.error
                font.pixelSize: 12
            }

            TextField {
                id: searchField
                objectName: "zuli-help-search"
                width: parent.width
                leftPadding: 40
                color: Theme.onSurface
                selectByMouse: true
                Accessible.name: ZuliText.rt("Search help", I18n.appLang)
                // The hint, drawn as plain text; the style's placeholder reads markup.
                ZuliPlainText {
                    objectName: "zuli-help-search-hint"
                    x: searchField.leftPadding
                    y: searchField.topPadding
                    width: searchField.availableWidth
                    visible: searchField.length === 0 && searchField.preeditText === ""
                    text: ZuliText.rt("Search help", I18n.appLang)
                    font: searchField.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                text: helpState.query
                onTextChanged: helpState.query = text
                HudIcon {
                    name: "search"
                    size: 20
                    color: Theme.onSurfaceVariant
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        // One topic: an expandable card.
        delegate: Rectangle {
            id: tile
            required property int index
            required property string topicId
            required property string icon
            required property string title
            required property string summary
            required property string purpose
            required property var steps
            required property var flow
            required property var tips
            required property bool focused
            required property string tileKey
            required property bool open
            objectName: tileKey
            width: list.width
            implicitHeight: body.implicitHeight + 24
            radius: Theme.cardRadius
            color: Theme.cardColor
            border.color: tile.focused ? Theme.primary : Theme.cardBorder
            border.width: 1

            Column {
                id: body
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 8

                AbstractButton {
                    id: heading
                    objectName: tile.tileKey + "-head"
                    width: parent.width
                    implicitHeight: headRow.implicitHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: tile.title
                    Accessible.onPressAction: clicked()
                    onClicked: helpState.topics.setOpen(tile.index, !tile.open)
                    contentItem: Item {}
                    background: Item {}
                    RowLayout {
                        id: headRow
                        width: parent.width
                        spacing: 12
                        Text {
                            Layout.alignment: Qt.AlignTop
                            text: tile.icon
                            textFormat: Text.PlainText
                            font.pixelSize: 22
                            Accessible.ignored: true
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 2
                            ZuliPlainText {
                                width: parent.width
                                text: tile.title
                                font.weight: 600
                            }
                            ZuliPlainText {
                                width: parent.width
                                text: tile.summary
                                color: Theme.onSurfaceVariant
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                        HudIcon {
                            Layout.alignment: Qt.AlignVCenter
                            name: tile.open ? "expand_less" : "expand_more"
                            color: Theme.onSurfaceVariant
                        }
                    }
                }

                Column {
                    objectName: tile.tileKey + "-body"
                    width: parent.width
                    spacing: 8
                    visible: tile.open

                    ZuliPlainText {
                        width: parent.width
                        visible: tile.purpose !== ""
                        text: tile.purpose
                    }
                    Repeater {
                        model: [
                            { heading: "Steps", lines: tile.steps },
                            { heading: "How it works", lines: tile.flow },
                            { heading: "Tips", lines: tile.tips }
                        ]
                        delegate: Column {
                            id: section
                            required property var modelData
                            width: parent.width
                            spacing: 4
                            visible: section.modelData.lines.length > 0
                            ZuliPlainText {
                                width: parent.width
                                text: ZuliText.rt(section.modelData.heading, I18n.appLang)
                                font: Theme.titleMedium
                                Accessible.role: Accessible.Heading
                            }
                            Repeater {
                                model: section.modelData.lines
                                delegate: ZuliPlainText {
                                    required property string modelData
                                    width: parent.width
                                    text: modelData
                                }
                            }
                        }
                    }
                }
            }
        }

        footer: Item {
            width: list.width
            implicitHeight: footerRow.implicitHeight + 24
            RowLayout {
                id: footerRow
                y: 12
                width: parent.width
                spacing: 8
                HudButton {
                    objectName: "zuli-help-contact"
                    Layout.fillWidth: true
                    kind: "outlined"
                    text: "🎫 " + ZuliText.rt("Contact support", I18n.appLang)
                    Accessible.name: ZuliText.rt("Contact support", I18n.appLang)
                    onClicked: contactDialog.ask()
                }
                HudButton {
                    objectName: "zuli-help-center"
                    Layout.fillWidth: true
                    text: "📚 " + ZuliText.rt("Open the full Help Center", I18n.appLang)
                    Accessible.name: ZuliText.rt("Open the full Help Center", I18n.appLang)
                    onClicked: helpState.openCenter()
                }
            }
        }
    }

    // "Contact support": three fields, empty each time; only "Send" sends.
    HudDialog {
        id: contactDialog
        objectName: "zuli-help-contact-dialog"
        parent: Overlay.overlay
        title: ZuliText.rt("Contact support", I18n.appLang)
        function ask() {
            nameField.text = ""
            contactField.text = ""
            messageArea.text = ""
            helpState.openContact()
            open()
        }
        onAboutToHide: helpState.closeContact()

        ColumnLayout {
            width: contactDialog.availableWidth
            spacing: 8
            HudField {
                id: nameField
                Layout.fillWidth: true
                fieldObjectName: "zuli-help-name"
                label: ZuliText.rt("Your name", I18n.appLang)
            }
            HudField {
                id: contactField
                Layout.fillWidth: true
                fieldObjectName: "zuli-help-contact-field"
                label: ZuliText.rt("Phone or email", I18n.appLang)
            }
            TextArea {
                id: messageArea
                objectName: "zuli-help-message"
                Layout.fillWidth: true
                // From 3 to 6 lines.
                Layout.preferredHeight: Math.min(Math.max(implicitHeight, 3 * metrics.lineSpacing + 24), 6 * metrics.lineSpacing + 24)
                color: Theme.onSurface
                wrapMode: TextArea.Wrap
                textFormat: TextEdit.PlainText
                inputMethodHints: Qt.ImhMultiLine
                padding: 12
                Accessible.name: ZuliText.rt("Your message", I18n.appLang)
                // The hint, drawn as plain text; the style's placeholder reads markup.
                ZuliPlainText {
                    objectName: "zuli-help-message-hint"
                    x: messageArea.leftPadding
                    y: messageArea.topPadding
                    width: messageArea.availableWidth
                    visible: messageArea.length === 0 && messageArea.preeditText === ""
                    text: ZuliText.rt("Your message", I18n.appLang)
                    font: messageArea.font
                    color: Theme.onSurfaceVariant
                    wrapMode: Text.NoWrap
                    elide: Text.ElideRight
                    Accessible.ignored: true
                }
                background: Rectangle {
                    color: "transparent"
                    radius: Theme.fieldRadius
                    border.width: messageArea.activeFocus ? 1.6 : 1
                    border.color: messageArea.activeFocus ? Theme.primary : Theme.outline
                }
                FontMetrics {
                    id: metrics
                    font: messageArea.font
                }
            }
        }
        actions: [
            HudButton {
                objectName: "zuli-help-cancel"
                kind: "text"
                text: ZuliText.rt("Cancel", I18n.appLang)
                onClicked: contactDialog.close()
            },
            HudButton {
                objectName: "zuli-help-send"
                text: ZuliText.rt("Send", I18n.appLang)
                onClicked: {
                    const name = nameField.text
                    const contact = contactField.text
                    const message = messageArea.text
                    helpState.sendTicket(name, contact, message)
                    contactDialog.close()
                }
            }
        ]
    }
}
