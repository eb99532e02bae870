pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// One stock count: tap a product, type the counted quantity; Save sends the
// entries, Apply (owners) changes the stock.
Page {
    id: page
    objectName: "count-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    property string countId: "0"
    focus: true

    readonly property CountScreenController controller: ctl

    CountScreenController {
        id: ctl
        countId: page.countId
        onAskConfirm: (title, text, okText) => confirm.ask(title, text, okText)
        onCloseRequested: {
            if (page.stack && page.stack.currentItem === page)
                page.stack.pop()
        }
    }
    Component.onCompleted: ctl.open()
    // Back waits for a quiet save of pending entries, then closes.
    Keys.onBackPressed: ctl.back()
    Keys.onEscapePressed: ctl.back()

    header: StockPageBar {
        title: ctl.title
        canGoBack: page.stack !== null
        onBack: ctl.back()
        actions: [
            HudButton {
                id: saveButton
                objectName: "count-save"
                visible: ctl.isOpen
                kind: "text"
                enabled: ctl.canSave
                text: ctl.saveLabel
                onClicked: ctl.saveNow()
                contentItem: RowLayout {
                    spacing: 6
                    opacity: saveButton.enabled ? 1 : 0.45
                    HudIcon {
                        name: "save"
                        size: 18
                        color: Theme.primary
                    }
                    HudText {
                        text: saveButton.text
                        font: saveButton.font
                        color: Theme.primary
                    }
                }
            }
        ]
    }

    HudBackground {
        anchors.fill: parent
    }

    BusyIndicator {
        objectName: "count-loading"
        anchors.centerIn: parent
        visible: !ctl.loaded && ctl.error === ""
        running: visible
    }
    HudText {
        objectName: "count-error"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: !ctl.loaded && ctl.error !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: ctl.error
        color: Theme.onSurface
        font: Theme.bodyMedium
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        visible: ctl.loaded
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            HudText {
                objectName: "count-progress"
                Layout.fillWidth: true
                text: ctl.progressText
                color: Theme.onSurface
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            HudButton {
                objectName: "count-apply"
                visible: ctl.showApply
                kind: "outlined"
                text: qsTr("Apply")
                onClicked: ctl.applyNow()
            }
        }

        TextField {
            id: search
            objectName: "count-search"
            Layout.fillWidth: true
            placeholderText: qsTr("Find a product")
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            leftPadding: 40
            selectByMouse: true
            Accessible.name: placeholderText
            onTextEdited: ctl.query = text
            background: Rectangle {
                implicitHeight: 44
                radius: Theme.fieldRadius
                color: Theme.fieldFill
                border.width: search.activeFocus ? 1.6 : 1
                border.color: search.activeFocus ? Theme.primary : Theme.outline
            }
            HudIcon {
                name: "search"
                size: 20
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        SegmentedButtons {
            objectName: "count-filter"
            Layout.fillWidth: true
            model: ctl.filters
            selected: ctl.filter
            onPicked: key => ctl.filter = key
        }

        ListView {
            id: list
            objectName: "count-items"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            bottomMargin: 80
            model: ctl.items
            delegate: ItemDelegate {
                id: card
                required property var row
                required property int index
                objectName: card.row.key
                width: list.width
                padding: 12
                Accessible.name: card.row.name
                onClicked: if (card.row.tappable) ctl.tap(card.index)
                background: Rectangle {
                    radius: Theme.cardRadius
                    color: Theme.cardColor
                    border.color: Theme.cardBorder
                }
                contentItem: RowLayout {
                    spacing: 8
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        HudText {
                            Layout.fillWidth: true
                            text: card.row.name
                            color: Theme.onSurface
                            font: Theme.bodyLarge
                            elide: Text.ElideRight
                        }
                        HudText {
                            Layout.fillWidth: true
                            text: card.row.subtitle
                            color: card.row.tone === "amber" ? Theme.amber : card.row.tone === "red" ? Theme.red : Theme.onSurfaceVariant
                            font.pixelSize: 12
                        }
                    }
                    HudText {
                        objectName: card.row.key + "-qty"
                        text: card.row.trailing
                        color: card.row.pending ? Theme.accent : Theme.onSurface
                        font.pixelSize: 18
                        font.weight: 800
                    }
                }
            }
        }
    }

    HudDialog {
        id: confirm
        objectName: "count-confirm"
        property string text
        property string okText
        property bool answered: false
        function ask(title, text, okText) {
            confirm.title = title
            confirm.text = text
            confirm.okText = okText
            confirm.answered = false
            confirm.open()
        }
        function answer(yes) {
            if (confirm.answered)
                return
            confirm.answered = true
            ctl.confirmAnswered(yes)
            confirm.close()
        }
        onClosed: confirm.answer(false)
        HudText {
            width: parent.width
            text: confirm.text
            color: Theme.onSurface
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        actions: [
            HudButton {
                objectName: "count-confirm-cancel"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: confirm.answer(false)
            },
            HudButton {
                objectName: "count-confirm-apply"
                text: confirm.okText
                onClicked: confirm.answer(true)
            }
        ]
    }
}
