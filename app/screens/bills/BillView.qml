pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// One bill or credit note of the store: lines, totals, payments and the receipt
// actions. Pushed on the app's navigation stack with { billId, stack }.
Page {
    id: page
    objectName: "bill-view"
    required property string billId
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property alias controller: view

    BillViewController {
        id: view
        billId: page.billId
    }

    // The customer return of this bill opens here.
    function openReturn() {
        Navigator.open("customer-return", { billNo: view.billNo() })
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            HudIconButton {
                objectName: "bill-back"
                visible: page.stack !== null
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: page.stack.pop()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "bill-title"
                Layout.fillWidth: true
                Layout.leftMargin: page.stack !== null ? 0 : 16
                text: view.title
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

    BusyIndicator {
        objectName: "bill-progress"
        anchors.centerIn: parent
        visible: !view.loaded && view.error === ""
        running: visible
    }

    HudText {
        objectName: "bill-error"
        anchors.centerIn: parent
        width: Math.min(480, page.width - 48)
        visible: !view.loaded && view.error !== ""
        horizontalAlignment: Text.AlignHCenter
        text: view.error
        color: Theme.onSurface
        font: Theme.bodyMedium
        wrapMode: Text.WordWrap
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: Theme.outlineVariant
    }

    Flickable {
        anchors.fill: parent
        visible: view.loaded
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(560, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 8

            Pane {
                objectName: "bill-credit-note"
                visible: view.isReturn
                Layout.fillWidth: true
                padding: 12
                background: Rectangle {
                    radius: Theme.cardRadius
                    color: Theme.alpha(Theme.blue, 0.12)
                }
                RowLayout {
                    width: parent.width
                    spacing: 12
                    HudIcon {
                        name: "assignment_return"
                        color: Theme.blue
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        HudText {
                            Layout.fillWidth: true
                            text: view.creditTitle
                            color: Theme.onSurface
                            font: Theme.titleMedium
                            wrapMode: Text.WordWrap
                        }
                        HudText {
                            objectName: "bill-reason"
                            visible: view.reasonLine !== ""
                            Layout.fillWidth: true
                            text: view.reasonLine
                            color: Theme.onSurfaceVariant
                            font: Theme.bodyMedium
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }

            HudText {
                objectName: "bill-customer"
                visible: view.hasCustomer
                Layout.fillWidth: true
                text: view.customerName
                color: Theme.onSurface
                font: Theme.titleMedium
                elide: Text.ElideRight
            }

            HudText {
                Layout.fillWidth: true
                text: view.metaLine
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }

            Divider {}

            Column {
                id: linesColumn
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: view.lines
                    delegate: RowLayout {
                        id: line
                        required property var row
                        width: linesColumn.width
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            HudText {
                                Layout.fillWidth: true
                                text: line.row.title
                                color: Theme.onSurface
                                font: Theme.bodyLarge
                                wrapMode: Text.WordWrap
                            }
                            HudText {
                                Layout.fillWidth: true
                                text: line.row.subtitle
                                color: Theme.onSurfaceVariant
                                font: Theme.bodyMedium
                            }
                        }
                        HudText {
                            text: line.row.totalText
                            color: Theme.onSurface
                            font: Theme.bodyMedium
                        }
                    }
                }
            }

            Divider {}

            ColumnLayout {
                objectName: "bill-rows"
                Layout.fillWidth: true
                spacing: 2
                Column {
                    id: rowsColumn
                    Layout.fillWidth: true
                    spacing: 2
                    Repeater {
                        model: view.rows
                        delegate: RowLayout {
                            id: kv
                            required property var row
                            width: rowsColumn.width
                            HudText {
                                Layout.fillWidth: true
                                text: kv.row.label
                                color: Theme.onSurface
                                font.pixelSize: kv.row.big ? 18 : 14
                                font.weight: kv.row.big ? Font.ExtraBold : Font.Normal
                            }
                            HudText {
                                text: kv.row.value
                                color: Theme.onSurface
                                font.pixelSize: kv.row.big ? 18 : 14
                                font.weight: kv.row.big ? Font.ExtraBold : Font.DemiBold
                            }
                        }
                    }
                }
            }

            Item { implicitHeight: 8 }

            BillActionButton {
                objectName: "bill-print"
                Layout.fillWidth: true
                iconName: "print"
                enabled: !view.printing
                text: qsTr("Print receipt")
                onClicked: view.printReceipt()
            }
            BillActionButton {
                objectName: "bill-shop-print"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "storefront"
                text: qsTr("Print at the shop")
                onClicked: view.printAtShop()
            }
            BillActionButton {
                objectName: "bill-share"
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "share"
                text: qsTr("Share receipt")
                onClicked: view.shareReceipt()
            }
            BillActionButton {
                objectName: "bill-return"
                visible: view.canReturn
                Layout.fillWidth: true
                kind: "outlined"
                iconName: "assignment_return"
                text: qsTr("Return items")
                onClicked: page.openReturn()
            }
        }
    }
}
