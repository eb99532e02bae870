pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Messages waiting for approval": the owner's outbox of messages the backend holds
// back. Read one and send it now or reject it; in select mode reject or delete several;
// the menu rejects or deletes all of them. Pull to reload.
Page {
    id: page
    objectName: "held-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property alias controller: held

    HeldScreenController {
        id: held
        onAskConfirm: (title, content, yes) => confirmDialog.ask(title, content, yes)
    }

    // A button with an icon before its text.
    component IconButton: HudButton {
        id: button
        property string iconName
        readonly property color ink: button.filled ? Theme.onPrimary : Theme.primary
        contentItem: Row {
            spacing: 8
            opacity: button.enabled ? 1 : 0.45
            HudIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.ink
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                textFormat: Text.PlainText
                font: button.font
                color: button.ink
                Accessible.ignored: true
            }
        }
    }

    header: ToolBar {
        implicitHeight: 56
        background: Rectangle {
            color: Theme.barBackground
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.appBarBorder
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.rightMargin: 4
            spacing: 4
            HudIconButton {
                objectName: "held-close"
                visible: held.selecting
                iconName: "close"
                iconColor: Theme.onSurface
                text: qsTr("Close")
                onClicked: held.stopSelecting()
            }
            HudIconButton {
                objectName: "held-back"
                visible: !held.selecting && page.stack !== null
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: page.stack.pop()
            }
            Label {
                objectName: "held-title"
                Layout.fillWidth: true
                Layout.leftMargin: held.selecting || page.stack !== null ? 0 : 16
                text: held.title
                textFormat: Text.PlainText
                font: Theme.appBarTitle
                color: Theme.onSurface
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            HudButton {
                objectName: "held-select"
                visible: !held.empty && !held.selecting
                kind: "text"
                text: qsTr("Select")
                onClicked: held.startSelecting()
            }
            HudButton {
                objectName: "held-select-all"
                visible: held.selecting
                kind: "text"
                text: held.selectAllText
                onClicked: held.toggleAll()
            }
            HudIconButton {
                objectName: "held-menu"
                visible: !held.empty
                iconName: "more_vert"
                iconColor: Theme.onSurface
                text: qsTr("More")
                onClicked: menu.open()
                Menu {
                    id: menu
                    objectName: "held-menu-list"
                    font.capitalization: Font.MixedCase
                    y: parent.height
                    MenuItem {
                        objectName: "held-reject-all"
                        text: qsTr("Reject all")
                        Accessible.name: text
                        onTriggered: held.bulkNow("reject", true)
                    }
                    MenuItem {
                        objectName: "held-delete-all"
                        text: qsTr("Delete all")
                        Accessible.name: text
                        onTriggered: held.bulkNow("delete", true)
                    }
                }
            }
        }
    }

    footer: ToolBar {
        objectName: "held-bulk-bar"
        visible: held.selecting
        implicitHeight: visible ? 64 : 0
        background: Rectangle {
            color: Theme.barBackground
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.appBarBorder
            }
        }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 12
            IconButton {
                objectName: "held-bulk-reject"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "block"
                text: held.bulkRejectText
                enabled: held.selectedCount > 0
                onClicked: held.bulkNow("reject", false)
            }
            IconButton {
                objectName: "held-bulk-delete"
                Layout.fillWidth: true
                iconName: "delete"
                text: held.bulkDeleteText
                enabled: held.selectedCount > 0
                onClicked: held.bulkNow("delete", false)
                background: Rectangle {
                    implicitHeight: 40
                    radius: Theme.buttonRadius
                    color: parent.enabled ? Theme.red : Theme.alpha(Theme.onSurface, 0.12)
                }
            }
        }
    }

    HudBackground {
        anchors.fill: parent
    }

    // One held message: an expandable card, or a tick box in select mode.
    component MessageCard: Item {
        id: card
        required property string messageId
        required property string title
        required property string subtitle
        required property string icon
        required property string body
        required property bool busy
        required property bool picked
        readonly property string idText: messageId
        property bool expanded: false
        width: ListView.view ? ListView.view.width : 0
        implicitHeight: held.selecting ? pickTile.implicitHeight : messageTile.implicitHeight

        HudCard {
            id: messageTile
            objectName: "held-card-" + card.idText
            visible: !held.selecting
            width: parent.width
            padding: 0
            ColumnLayout {
                width: messageTile.availableWidth
                spacing: 0
                ItemDelegate {
                    objectName: "held-open-" + card.idText
                    Layout.fillWidth: true
                    padding: 12
                    Accessible.name: card.title
                    Accessible.description: card.subtitle
                    onClicked: card.expanded = !card.expanded
                    background: null
                    contentItem: RowLayout {
                        spacing: 12
                        HudIcon {
                            name: card.icon
                            color: Theme.amber
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            HudText {
                                Layout.fillWidth: true
                                text: card.title
                                font: Theme.titleMedium
                                elide: Text.ElideRight
                            }
                            HudText {
                                Layout.fillWidth: true
                                text: card.subtitle
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                                elide: Text.ElideRight
                            }
                        }
                        HudIcon {
                            name: card.expanded ? "expand_less" : "expand_more"
                        }
                    }
                }
                ColumnLayout {
                    visible: card.expanded
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    Layout.bottomMargin: 12
                    spacing: 8
                    HudText {
                        objectName: "held-body-" + card.idText
                        Layout.fillWidth: true
                        text: card.body
                        font.pixelSize: 13
                        horizontalAlignment: Text.AlignLeft
                        wrapMode: Text.Wrap
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        Item { Layout.fillWidth: true }
                        HudButton {
                            id: rejectButton
                            objectName: "held-reject-" + card.idText
                            kind: "text"
                            text: qsTr("Reject")
                            enabled: !card.busy
                            onClicked: held.reject(card.messageId)
                            contentItem: Text {
                                text: rejectButton.text
                                textFormat: Text.PlainText
                                font: rejectButton.font
                                color: Theme.red
                                opacity: rejectButton.enabled ? 1 : 0.45
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                Accessible.ignored: true
                            }
                        }
                        IconButton {
                            objectName: "held-send-" + card.idText
                            iconName: "send"
                            text: qsTr("Send now")
                            enabled: !card.busy
                            onClicked: held.approve(card.messageId)
                        }
                    }
                }
            }
        }

        CheckDelegate {
            id: pickTile
            objectName: "held-pick-" + card.idText
            visible: held.selecting
            width: parent.width
            checked: card.picked
            padding: 12
            Accessible.name: card.title
            Accessible.description: card.subtitle
            onToggled: held.pick(card.messageId, checked)
            background: Rectangle {
                radius: Theme.cardRadius
                color: pickTile.checked ? Theme.listSelected : Theme.cardColor
                border.color: Theme.cardBorder
                border.width: 1
            }
            contentItem: RowLayout {
                spacing: 12
                HudIcon {
                    name: card.icon
                    color: Theme.amber
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: pickTile.indicator ? pickTile.indicator.width + 8 : 0
                    spacing: 2
                    HudText {
                        Layout.fillWidth: true
                        text: card.title
                        font: Theme.titleMedium
                        elide: Text.ElideRight
                    }
                    HudText {
                        Layout.fillWidth: true
                        text: card.subtitle
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: 12
        spacing: 8

        HudText {
            objectName: "held-error"
            visible: held.error !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: held.error
            font: Theme.bodyMedium
        }

        ListView {
            id: list
            objectName: "held-list"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.maximumWidth: 640
            Layout.alignment: Qt.AlignHCenter
            leftMargin: 16
            rightMargin: 16
            bottomMargin: 16
            spacing: 8
            clip: true
            boundsBehavior: Flickable.DragOverBounds
            model: held.cardRows
            delegate: MessageCard {
                width: list.width - list.leftMargin - list.rightMargin
            }
            ScrollBar.vertical: ScrollBar {}
            // Pull to refresh.
            onDragEnded: if (list.verticalOvershoot < -72) held.reload()
        }
    }

    BusyIndicator {
        objectName: "held-progress"
        anchors.centerIn: parent
        visible: held.loading
        running: visible
    }
    EmptyState {
        objectName: "held-empty"
        anchors.centerIn: parent
        width: Math.min(420, parent.width - 32)
        visible: held.loaded && held.empty
        icon: "mark_email_read"
        text: qsTr("Nothing is waiting.")
    }

    HudDialog {
        id: confirmDialog
        objectName: "held-confirm"
        property string message
        property string yesText
        onClosed: held.confirmAnswered(false)

        function ask(title, content, yes) {
            confirmDialog.title = title
            confirmDialog.message = content
            confirmDialog.yesText = yes
            confirmDialog.open()
        }

        HudText {
            objectName: "held-confirm-text"
            width: confirmDialog.availableWidth
            text: confirmDialog.message
            wrapMode: Text.WordWrap
            font: Theme.bodyMedium
        }
        actions: [
            HudButton {
                objectName: "held-no"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: {
                    held.confirmAnswered(false)
                    confirmDialog.close()
                }
            },
            HudButton {
                objectName: "held-yes"
                text: confirmDialog.yesText
                onClicked: {
                    held.confirmAnswered(true)
                    confirmDialog.close()
                }
            }
        ]
    }
}
