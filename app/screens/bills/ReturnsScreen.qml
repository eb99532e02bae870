pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Customer returns": the returns waiting for the owner and the recent ones, the
// owner's approval limit, and the way to a new return. Pushed with { stack }.
Page {
    id: page
    objectName: "returns-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property alias controller: screen

    ReturnsScreenController {
        id: screen
        onAskApprove: (title, text) => approveDialog.ask(title, text)
        onOpenReturnScreen: page.openReturn()
    }

    // A return started here reloads the lists when it closes.
    function openReturn() {
        Navigator.open("customer-return", {}, () => screen.returnClosed())
    }
    function openNote(id) {
        Navigator.open("bill", { billId: id })
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            HudIconButton {
                visible: page.stack !== null
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: page.stack.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: page.stack !== null ? 0 : 16
                text: qsTr("Customer returns")
                font: Theme.appBarTitle
                color: Theme.onSurface
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    HudBackground {
        anchors.fill: parent
    }

    // A button of its own width with an icon before its text.
    component IconButton: HudButton {
        id: button
        property string iconName
        contentItem: Row {
            spacing: 8
            opacity: button.enabled ? 1 : 0.45
            HudIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: button.iconName
                size: 18
                color: button.filled ? Theme.onPrimary : Theme.primary
            }
            HudText {
                anchors.verticalCenter: parent.verticalCenter
                text: button.text
                font: button.font
                color: button.filled ? Theme.onPrimary : Theme.primary
            }
        }
    }

    component Small: HudText {
        Layout.fillWidth: true
        color: Theme.onSurfaceVariant
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }

    // The card of one return request, a row of ReturnsScreenController.waiting or .recent.
    component ReturnTile: HudCard {
        id: tile
        required property var row
        signal approve(string id)
        signal reject(string id)
        signal openNote(string id)
        readonly property color tone: row.tone === "green" ? Theme.green : row.tone === "red" ? Theme.red : Theme.amber
        padding: 12
        ColumnLayout {
            width: tile.availableWidth
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                HudIcon {
                    name: tile.row.icon
                    color: tile.tone
                }
                HudText {
                    Layout.fillWidth: true
                    text: tile.row.title
                    color: Theme.onSurface
                    font.pixelSize: 15
                    font.weight: Font.Bold
                    elide: Text.ElideRight
                }
                HudText {
                    text: tile.row.totalText
                    color: Theme.onSurface
                    font.pixelSize: 15
                    font.weight: Font.ExtraBold
                }
            }
            HudText {
                Layout.fillWidth: true
                text: tile.row.itemsLine
                color: Theme.onSurface
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            Small {
                text: tile.row.reasonLine
            }
            Small {
                objectName: "returns-meta-" + tile.row.id
                text: tile.row.metaLine
            }
            HudText {
                visible: text !== ""
                Layout.fillWidth: true
                text: tile.row.note
                color: Theme.red
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            RowLayout {
                visible: tile.row.canDecide
                Layout.fillWidth: true
                spacing: 8
                Item { Layout.fillWidth: true }
                HudButton {
                    id: rejectButton
                    objectName: "returns-reject-" + tile.row.id
                    kind: "text"
                    enabled: !tile.row.busy
                    text: qsTr("Reject")
                    onClicked: tile.reject(tile.row.id)
                    contentItem: HudText {
                        text: rejectButton.text
                        font: rejectButton.font
                        color: Theme.red
                        opacity: rejectButton.enabled ? 1 : 0.45
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                IconButton {
                    objectName: "returns-approve-" + tile.row.id
                    enabled: !tile.row.busy
                    iconName: "check"
                    text: qsTr("Approve")
                    onClicked: tile.approve(tile.row.id)
                }
            }
            RowLayout {
                visible: tile.row.returnId !== "0"
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                IconButton {
                    objectName: "returns-note-" + tile.row.id
                    kind: "text"
                    iconName: "receipt"
                    text: tile.row.noteButton
                    onClicked: tile.openNote(tile.row.returnId)
                }
            }
        }
    }

    Flickable {
        objectName: "returns-list"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 96
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        // Pull to refresh.
        onDragEnded: if (verticalOvershoot < -72) screen.reload()

        ColumnLayout {
            id: column
            width: Math.min(600, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 10

            BusyIndicator {
                objectName: "returns-progress"
                visible: screen.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            HudText {
                objectName: "returns-error"
                visible: screen.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.error
                color: Theme.onSurface
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }

            HudCard {
                objectName: "returns-limit"
                visible: screen.owner
                Layout.fillWidth: true
                padding: 12
                RowLayout {
                    width: parent.width
                    spacing: 12
                    HudIcon {
                        name: "verified_user"
                        color: Theme.blue
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        HudText {
                            objectName: "returns-limit-title"
                            Layout.fillWidth: true
                            text: screen.limitTitle
                            color: Theme.onSurface
                            font: Theme.titleMedium
                            wrapMode: Text.WordWrap
                        }
                        Small {
                            text: screen.limitSubtitle
                        }
                    }
                    HudButton {
                        objectName: "returns-limit-change"
                        kind: "text"
                        text: qsTr("Change")
                        onClicked: screen.changeLimitNow()
                    }
                }
            }

            ColumnLayout {
                visible: screen.hasData
                Layout.fillWidth: true
                spacing: 10

                HudText {
                    objectName: "returns-waiting-heading"
                    Layout.fillWidth: true
                    text: screen.waitingHeading
                    color: Theme.amber
                    font: Theme.titleMedium
                }
                HudText {
                    objectName: "returns-none-waiting"
                    visible: screen.waiting.count === 0
                    Layout.fillWidth: true
                    text: qsTr("Nothing is waiting.")
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                }
                // Cards come and go in a column of their own, never straight in a layout.
                Column {
                    id: waitingColumn
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: screen.waiting
                        delegate: ReturnTile {
                            width: waitingColumn.width
                            onApprove: id => screen.approve(id)
                            onReject: id => screen.reject(id)
                            onOpenNote: id => page.openNote(id)
                        }
                    }
                }

                HudText {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    text: qsTr("Recent")
                    color: Theme.onSurface
                    font: Theme.titleMedium
                }
                EmptyState {
                    objectName: "returns-empty"
                    visible: screen.recent.count === 0
                    Layout.fillWidth: true
                    icon: "assignment_return"
                    text: qsTr("No returns from the app yet.")
                }
                Column {
                    id: recentColumn
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: screen.recent
                        delegate: ReturnTile {
                            width: recentColumn.width
                            onApprove: id => screen.approve(id)
                            onReject: id => screen.reject(id)
                            onOpenNote: id => page.openNote(id)
                        }
                    }
                }
            }
        }
    }

    IconButton {
        objectName: "returns-new"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        iconName: "assignment_return"
        text: qsTr("Return items")
        onClicked: screen.newReturn()
    }

    HudDialog {
        id: approveDialog
        objectName: "returns-approve-dialog"
        property string message
        onClosed: screen.approveAnswered(false)

        function ask(title, text) {
            approveDialog.title = title
            approveDialog.message = text
            approveDialog.open()
        }

        HudText {
            width: approveDialog.availableWidth
            text: approveDialog.message
            color: Theme.onSurface
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        actions: [
            HudButton {
                objectName: "returns-no"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: {
                    screen.approveAnswered(false)
                    approveDialog.close()
                }
            },
            HudButton {
                objectName: "returns-yes"
                text: qsTr("Approve")
                onClicked: {
                    screen.approveAnswered(true)
                    approveDialog.close()
                }
            }
        ]
    }
}
