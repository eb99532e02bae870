pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The bills tab: the bills still waiting on this phone, the way to returns, and the
// bills the store holds for one day. The home shell shows it as the page of "bills".
Item {
    id: page
    objectName: "bills-screen"
    readonly property alias controller: bills
    readonly property real columnWidth: Math.min(720, width - 24)

    BillsScreenController {
        id: bills
        onAskRemove: removeAsk.ask()
    }

    function openBill(id) {
        Navigator.open("bill", { billId: id })
    }

    // The customer return and the return requests open here; the day reloads when
    // they close.
    function openReturns(key) {
        Navigator.open(key, {}, () => bills.returnScreenClosed())
    }

    HudBackground {
        anchors.fill: parent
    }

    Flickable {
        id: list
        objectName: "bills-list"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 28
        boundsBehavior: Flickable.DragAndOvershootBounds
        ScrollBar.vertical: ScrollBar {}
        // Pull to refresh: a sending pass, then the day again.
        onDragEnded: if (verticalOvershoot < -72) bills.pullToRefresh()

        ColumnLayout {
            id: column
            width: page.columnWidth
            x: (list.width - width) / 2
            y: 12
            spacing: 8

            Item { implicitHeight: 4 }

            HudText {
                objectName: "bills-waiting"
                visible: bills.pendingHeading !== ""
                Layout.fillWidth: true
                text: bills.pendingHeading
                color: Theme.amber
                font: Theme.titleMedium
            }

            Column {
                id: pendingColumn
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: bills.pending
                    delegate: HudCard {
                        id: tile
                        required property var row
                        width: pendingColumn.width
                        objectName: "pending-" + row.uid
                        padding: 12

                        ColumnLayout {
                            width: parent.width
                            spacing: 6
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 10
                                HudIcon {
                                    name: tile.row.refused ? "error" : "cloud_upload"
                                    color: tile.row.refused ? Theme.red : Theme.amber
                                }
                                HudText {
                                    Layout.fillWidth: true
                                    text: tile.row.line
                                    color: Theme.onSurface
                                    font: Theme.bodyMedium
                                    elide: Text.ElideRight
                                }
                                HudText {
                                    text: tile.row.totalText
                                    color: Theme.onSurface
                                    font.pixelSize: 15
                                    font.weight: Font.Bold
                                }
                            }
                            HudText {
                                objectName: "pending-error"
                                visible: tile.row.refused
                                Layout.fillWidth: true
                                text: tile.row.errorLine
                                color: Theme.red
                                font: Theme.bodyMedium
                                wrapMode: Text.WordWrap
                            }
                            Flow {
                                Layout.fillWidth: true
                                spacing: 4
                                BillActionButton {
                                    objectName: "pending-send-" + tile.row.uid
                                    kind: "text"
                                    iconName: "send"
                                    text: qsTr("Send now")
                                    onClicked: bills.sendBill(tile.row.uid)
                                }
                                BillActionButton {
                                    objectName: "pending-print-" + tile.row.uid
                                    kind: "text"
                                    iconName: "print"
                                    text: qsTr("Print")
                                    onClicked: bills.printBill(tile.row.uid)
                                }
                                BillActionButton {
                                    objectName: "pending-remove-" + tile.row.uid
                                    visible: tile.row.refused
                                    kind: "text"
                                    iconName: "delete"
                                    tone: Theme.red
                                    text: qsTr("Remove")
                                    onClicked: bills.removeBill(tile.row.uid)
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                BillActionButton {
                    objectName: "bills-return"
                    kind: "outlined"
                    iconName: "assignment_return"
                    text: qsTr("Return items")
                    onClicked: page.openReturns("customer-return")
                }
                HudButton {
                    objectName: "bills-returns"
                    kind: "text"
                    text: qsTr("All returns")
                    onClicked: page.openReturns("return-requests")
                }
                Item { Layout.fillWidth: true }
            }

            RowLayout {
                Layout.fillWidth: true
                HudIconButton {
                    objectName: "bills-prev"
                    iconName: "chevron_left"
                    iconColor: Theme.onSurface
                    text: qsTr("Previous day")
                    onClicked: bills.move(-1)
                }
                HudText {
                    objectName: "bills-day"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: bills.dayLabel
                    color: Theme.onSurface
                    font: Theme.titleMedium
                }
                HudIconButton {
                    objectName: "bills-next"
                    iconName: "chevron_right"
                    iconColor: Theme.onSurface
                    text: qsTr("Next day")
                    onClicked: bills.move(1)
                }
            }

            GlowText {
                objectName: "bills-summary"
                visible: bills.hasData
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: bills.summary
                size: 20
            }

            BusyIndicator {
                objectName: "bills-progress"
                visible: bills.loading
                running: bills.loading
                Layout.alignment: Qt.AlignHCenter
            }

            HudText {
                objectName: "bills-error"
                visible: bills.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: bills.error
                color: Theme.onSurface
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }

            Item { implicitHeight: 2 }

            Column {
                id: billsColumn
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: bills.bills
                    delegate: ItemDelegate {
                        id: card
                        required property var row
                        width: billsColumn.width
                        objectName: row.key
                        padding: 12
                        Accessible.name: row.title
                        onClicked: page.openBill(row.id)
                        background: Rectangle {
                            radius: Theme.cardRadius
                            color: card.down ? Theme.blend(Theme.alpha(Theme.primary, 0.12), Theme.cardColor) : Theme.cardColor
                            border.color: Theme.cardBorder
                            border.width: 1
                        }
                        contentItem: RowLayout {
                            spacing: 12
                            HudIcon {
                                name: card.row.isReturn ? "assignment_return" : "receipt"
                                color: card.row.paid ? Theme.green : Theme.amber
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                HudText {
                                    Layout.fillWidth: true
                                    text: card.row.title
                                    color: Theme.onSurface
                                    font: Theme.titleMedium
                                    elide: Text.ElideRight
                                }
                                HudText {
                                    Layout.fillWidth: true
                                    text: card.row.subtitle
                                    color: Theme.onSurfaceVariant
                                    font: Theme.bodyMedium
                                    elide: Text.ElideRight
                                }
                            }
                            HudText {
                                text: card.row.totalText
                                color: Theme.onSurface
                                font.pixelSize: 15
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }

            HudText {
                objectName: "bills-none"
                visible: bills.noBills
                Layout.fillWidth: true
                topPadding: 16
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("No bills on this day.")
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }
        }
    }

    HudDialog {
        id: removeAsk
        objectName: "bills-remove-dialog"
        property bool answered: true
        title: qsTr("Remove this bill from the phone?")
        function ask() {
            removeAsk.answered = false
            removeAsk.open()
        }
        function answer(yes) {
            if (removeAsk.answered)
                return
            removeAsk.answered = true
            bills.removeAnswered(yes)
            removeAsk.close()
        }
        onClosed: removeAsk.answer(false)
        ColumnLayout {
            width: removeAsk.availableWidth
            HudText {
                Layout.fillWidth: true
                text: qsTr("The store did not accept it, so it was never made. Removing it cannot be undone.")
                color: Theme.onSurface
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
        }
        actions: [
            HudButton {
                objectName: "bills-remove-cancel"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: removeAsk.answer(false)
            },
            HudButton {
                objectName: "bills-remove-confirm"
                text: qsTr("Remove")
                onClicked: removeAsk.answer(true)
            }
        ]
    }
}
