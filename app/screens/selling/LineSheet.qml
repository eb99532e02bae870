pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The line sheet: quantity, price, MRP, discount, cold surcharge and free gifts of
// one bill line. Each field acts when submitted (Enter).
TillSheet {
    id: view
    objectName: "line-sheet"
    required property LineSheetController sheet
    required property TillScreenController till

    onClosed: view.till.lineSheetClosed(view.sheet)

    Connections {
        target: view.sheet
        function onCloseRequested() { view.close() }
    }

    HudText {
        Layout.fillWidth: true
        text: view.sheet.name
        color: Theme.onSurface
        font.bold: true
        font.pixelSize: 18
        wrapMode: Text.WordWrap
    }
    HudText {
        objectName: "line-info"
        Layout.fillWidth: true
        text: view.sheet.infoLine
        color: Theme.onSurfaceVariant
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        HudField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            fieldObjectName: "line-qty"
            label: qsTr("Quantity")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: view.sheet.qtyText
            onAccepted: view.sheet.submitQty(text)
        }
        HudField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            fieldObjectName: "line-price"
            label: qsTr("Sales price")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: view.sheet.priceText
            onAccepted: view.sheet.submitPrice(text)
        }
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        HudField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            fieldObjectName: "line-mrp"
            label: "MRP"
            helper: qsTr("as printed on this pack")
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            text: view.sheet.mrpText
            onAccepted: view.sheet.submitMrp(text)
        }
        HudField {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            Layout.alignment: Qt.AlignTop
            fieldObjectName: "line-disc"
            label: qsTr("Discount off MRP")
            helper: qsTr("₹ amount or 10%")
            text: view.sheet.discountText
            onAccepted: view.sheet.submitDiscount(text)
        }
    }

    HudText {
        objectName: "line-note"
        visible: view.sheet.note !== ""
        Layout.fillWidth: true
        text: view.sheet.note
        color: Theme.amber
        font: Theme.bodyMedium
        wrapMode: Text.WordWrap
    }
    HudText {
        objectName: "line-below-cost"
        visible: view.sheet.belowCostText !== ""
        Layout.fillWidth: true
        text: view.sheet.belowCostText
        color: Theme.red
        font: Theme.bodyMedium
        wrapMode: Text.WordWrap
    }

    RowLayout {
        visible: view.sheet.showCold
        Layout.fillWidth: true
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            HudText {
                text: qsTr("From the cold stock")
                color: Theme.onSurface
                font: Theme.bodyLarge
            }
            HudText {
                visible: view.sheet.coldLine !== ""
                text: view.sheet.coldLine
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        Switch {
            objectName: "line-cold"
            checked: view.sheet.cold
            Accessible.name: qsTr("From the cold stock")
            onToggled: view.sheet.setCold(checked)
        }
    }

    Rectangle {
        visible: view.sheet.schemes.count > 0
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.outlineVariant
    }
    HudText {
        objectName: "line-gifts"
        visible: view.sheet.schemes.count > 0
        text: view.sheet.giftsTitle
        color: Theme.onSurface
        font: Theme.titleMedium
    }
    Column {
        id: schemesColumn
        Layout.fillWidth: true
        spacing: 10
        Repeater {
            model: view.sheet.schemes
            delegate: RowLayout {
                id: schemeRow
                required property var row
                required property int index
                width: schemesColumn.width
                spacing: 8
                HudText {
                    Layout.fillWidth: true
                    text: schemeRow.row.name
                    color: Theme.onSurface
                    font: Theme.bodyMedium
                    elide: Text.ElideRight
                }
                HudButton {
                    objectName: "line-give-" + schemeRow.index
                    kind: "outlined"
                    text: qsTr("Give")
                    onClicked: view.sheet.give(schemeRow.index)
                }
                HudButton {
                    objectName: "line-money-off-" + schemeRow.index
                    kind: "text"
                    text: qsTr("Money off instead")
                    onClicked: view.sheet.moneyOff(schemeRow.index)
                }
            }
        }
    }

    footerContent: RowLayout {
        Layout.fillWidth: true
        HudButton {
            objectName: "line-remove"
            kind: "text"
            iconName: "delete"
            tone: Theme.red
            text: qsTr("Remove")
            onClicked: view.sheet.remove()
        }
        Item { Layout.fillWidth: true }
        HudButton {
            objectName: "line-done"
            text: qsTr("Done")
            onClicked: view.sheet.done()
        }
    }
}
