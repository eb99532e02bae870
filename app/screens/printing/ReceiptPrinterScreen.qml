import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Receipt printer": paper width, where receipts print, the printer search, a test
// receipt and the shop's print station. Every choice takes effect at once.
Page {
    id: page
    objectName: "receipt-printer"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property ReceiptPrinterScreenController screen: controller

    ReceiptPrinterScreenController {
        id: controller
    }

    // A button's label with an icon before it.
    component IconLabel: RowLayout {
        id: iconLabel
        required property var button
        property string iconName
        spacing: 8
        opacity: button.enabled ? 1 : 0.45
        Item { Layout.fillWidth: true }
        HudIcon {
            name: iconLabel.iconName
            size: 18
            color: iconLabel.button.filled ? Theme.onPrimary : Theme.primary
        }
        HudText {
            text: iconLabel.button.text
            font: iconLabel.button.font
            color: iconLabel.button.filled ? Theme.onPrimary : Theme.primary
            elide: Text.ElideRight
        }
        Item { Layout.fillWidth: true }
    }
    Component.onCompleted: controller.open()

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
                text: qsTr("Receipt printer")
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

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(560, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 12

            HudText {
                text: qsTr("Paper width")
                color: Theme.onSurface
                font: Theme.titleMedium
            }
            SegmentedButtons {
                objectName: "paper-width"
                Layout.fillWidth: true
                // Paper sizes are shown the same in every language.
                model: [{ key: "58", label: "58 mm (2\")" }, { key: "80", label: "80 mm (3\")" }]
                selected: String(controller.paper)
                onPicked: key => controller.pickPaper(Number(key))
            }

            HudCard {
                Layout.fillWidth: true
                padding: 4
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Column {
                        id: entriesColumn
                        Layout.fillWidth: true
                        spacing: 0
                        Repeater {
                            model: controller.entries
                            onItemAdded: (index, item) => item.picked.connect(controller.pickPrinter)
                            delegate: ColumnLayout {
                                id: printerEntry
                                required property var row
                                required property int index
                                signal picked(string value)
                                width: entriesColumn.width
                                spacing: 0
                                Rectangle {
                                    visible: printerEntry.index === 1
                                    Layout.fillWidth: true
                                    implicitHeight: 1
                                    color: Theme.outlineVariant
                                }
                                ItemDelegate {
                                    id: choice
                                    objectName: "printer-" + (printerEntry.row.value === "" ? "system" : printerEntry.row.value)
                                    readonly property bool chosen: printerEntry.row.value === controller.selected
                                    Layout.fillWidth: true
                                    highlighted: chosen
                                    Accessible.role: Accessible.RadioButton
                                    Accessible.name: printerEntry.row.title
                                    Accessible.checked: chosen
                                    Accessible.onPressAction: clicked()
                                    onClicked: printerEntry.picked(printerEntry.row.value)
                                    contentItem: RowLayout {
                                        spacing: 14
                                        HudIcon {
                                            name: printerEntry.row.kind === "system" ? "print"
                                                : printerEntry.row.kind === "saved" ? "bluetooth_disabled" : "bluetooth"
                                            color: printerEntry.row.kind === "bluetooth" ? Theme.accent : Theme.onSurfaceVariant
                                        }
                                        ColumnLayout {
                                            Layout.fillWidth: true
                                            spacing: 2
                                            HudText {
                                                Layout.fillWidth: true
                                                text: printerEntry.row.title
                                                color: choice.chosen ? Theme.primary : Theme.onSurface
                                                font: Theme.bodyLarge
                                                elide: Text.ElideRight
                                            }
                                            HudText {
                                                Layout.fillWidth: true
                                                text: printerEntry.row.subtitle
                                                color: Theme.onSurfaceVariant
                                                font.pixelSize: 12
                                                wrapMode: Text.WordWrap
                                            }
                                        }
                                        RadioButton {
                                            checked: choice.chosen
                                            focusPolicy: Qt.NoFocus
                                            Accessible.ignored: true
                                            onClicked: printerEntry.picked(printerEntry.row.value)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            RowLayout {
                spacing: 12
                HudButton {
                    id: findButton
                    objectName: "find-printers"
                    kind: "outlined"
                    text: qsTr("Find printers")
                    contentItem: IconLabel { button: findButton; iconName: "bluetooth_searching" }
                    enabled: !controller.busy
                    onClicked: controller.findPrinters()
                }
                BusyIndicator {
                    visible: controller.busy
                    running: controller.busy
                    implicitWidth: 18
                    implicitHeight: 18
                    padding: 0
                }
            }
            HudText {
                objectName: "printer-note"
                visible: controller.note !== ""
                Layout.fillWidth: true
                text: controller.note
                color: Theme.amber
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            HudText {
                objectName: "pairing-hint"
                visible: controller.pairingHint
                Layout.fillWidth: true
                text: qsTr("No paired printers were found. Pair the printer in your Bluetooth settings first — these printers usually pair with the PIN 0000 or 1234 — then tap Find printers.")
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            HudButton {
                id: testButton
                objectName: "print-test"
                Layout.fillWidth: true
                text: qsTr("Print a test receipt")
                contentItem: IconLabel { button: testButton; iconName: "receipt" }
                enabled: !controller.busy
                onClicked: controller.printTest()
            }
            HudText {
                Layout.fillWidth: true
                text: qsTr("Receipts print as a picture, so names in every language come out right on any ESC/POS thermal printer.")
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }

            HudText {
                Layout.topMargin: 12
                text: qsTr("Shop printer")
                color: Theme.onSurface
                // The medium title at weight 800.
                font.family: "Roboto"
                font.pixelSize: 16
                font.letterSpacing: 0.4
                font.weight: 800
            }
            HudText {
                Layout.fillWidth: true
                text: qsTr("Receipts can also print on the printer at the shop counter, through TALVEX — the shop computer keeps the Print station open (website: Settings → Print station).")
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            HudCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    RowLayout {
                        spacing: 14
                        HudIcon {
                            name: "storefront"
                            color: Theme.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            HudText {
                                Layout.fillWidth: true
                                text: qsTr("Send every receipt to the shop printer")
                                color: Theme.onSurface
                                font: Theme.bodyLarge
                                wrapMode: Text.WordWrap
                            }
                            HudText {
                                Layout.fillWidth: true
                                text: qsTr("Bills made with no internet print there when they reach TALVEX.")
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                                wrapMode: Text.WordWrap
                            }
                        }
                        Switch {
                            objectName: "shop-auto"
                            checked: controller.shopAuto
                            Accessible.name: qsTr("Send every receipt to the shop printer")
                            onToggled: controller.switchShopAuto(checked)
                        }
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.outlineVariant
                    }
                    RowLayout {
                        objectName: "shop-station"
                        spacing: 12
                        Rectangle {
                            objectName: "shop-station-dot"
                            implicitWidth: 14
                            implicitHeight: 14
                            radius: 7
                            color: controller.stationState === "on" ? Theme.green
                                 : controller.stationState === "off" ? Theme.red : "grey"
                        }
                        HudText {
                            objectName: "shop-station-text"
                            Layout.fillWidth: true
                            text: controller.stationText
                            color: Theme.onSurface
                            font: Theme.bodyMedium
                            wrapMode: Text.WordWrap
                        }
                        HudIconButton {
                            objectName: "shop-station-refresh"
                            iconName: "refresh"
                            text: qsTr("Refresh")
                            onClicked: controller.refreshStation()
                        }
                    }
                }
            }
            HudButton {
                id: shopTestButton
                objectName: "shop-test"
                kind: "outlined"
                Layout.fillWidth: true
                text: qsTr("Print a test page at the shop")
                contentItem: IconLabel { button: shopTestButton; iconName: "receipt_long" }
                onClicked: controller.printShopTest()
            }
        }
    }
}
