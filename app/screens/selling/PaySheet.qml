pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The pay sheet: total, customer, bill discount, payment mode, change, the UPI QR
// and "Complete sale". Its choice goes to the till once; closing it otherwise gives none.
TillSheet {
    id: sheet
    objectName: "pay-sheet"
    required property TillScreenController till

    onClosed: sheet.till.payChosen(undefined)

    // One of the split's amounts.
    component SplitField: HudField {
        id: part
        required property string mode
        Layout.fillWidth: true
        fieldObjectName: "split-" + part.mode
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        field.onTextEdited: ctl.setSplitText(part.mode, part.text)
    }

    PaySheetController {
        id: ctl
        busy: sheet.till.checkingOut
        onPickCustomer: {
            const dialog = customerPick.createObject(sheet.parent, { opener: ctl })
            dialog.open()
        }
    }

    Component {
        id: customerPick
        CustomerDialog {}
    }

    // The bill and how it is paid, with the scan-to-pay code beside it when the sheet
    // has its full width: everything fits a 1280 x 720 window without scrolling. In a
    // smaller window the code goes below and the sheet scrolls; no text is cut.
    GridLayout {
        id: body
        Layout.fillWidth: true
        columns: sheet.availableWidth >= 680 && ctl.showUpi ? 2 : 1
        columnSpacing: 20
        rowSpacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 10

            HudText {
                text: qsTr("Payment")
                color: Theme.onSurface
                font: Theme.titleLarge
            }
            GlowText {
                objectName: "pay-total"
                text: ctl.totalText
                size: 34
            }
            HudText {
                objectName: "pay-round-off"
                visible: ctl.roundOffText !== ""
                text: ctl.roundOffText
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                HudIcon {
                    name: "person"
                    size: 22
                    color: Theme.primary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    HudText {
                        objectName: "pay-customer"
                        Layout.fillWidth: true
                        text: ctl.customerName
                        color: Theme.onSurface
                        font: Theme.bodyLarge
                        wrapMode: Text.Wrap
                    }
                    HudText {
                        visible: ctl.customerLine !== ""
                        Layout.fillWidth: true
                        text: ctl.customerLine
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        wrapMode: Text.Wrap
                    }
                }
                HudButton {
                    objectName: "pay-customer-choose"
                    kind: "outlined"
                    text: ctl.customerAction
                    onClicked: ctl.chooseCustomer()
                }
            }

            HudField {
                Layout.fillWidth: true
                fieldObjectName: "pay-discount"
                label: qsTr("Discount on the bill (₹)")
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                Component.onCompleted: text = ctl.discountText
                field.onTextEdited: ctl.discountText = text
            }

            Flow {
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: [
                        { key: "cash", label: qsTr("Cash"), icon: "payments" },
                        { key: "upi", label: "UPI", icon: "qr_code_2" },
                        { key: "card", label: qsTr("Card"), icon: "credit_card" },
                        { key: "credit", label: qsTr("Credit (udhaar)"), icon: "menu_book" },
                        { key: "split", label: qsTr("Split"), icon: "call_split" }
                    ]
                    delegate: HudChip {
                        id: chip
                        required property var modelData
                        objectName: "pay-" + chip.modelData.key
                        text: chip.modelData.label
                        iconName: chip.modelData.icon
                        checked: ctl.mode === chip.modelData.key
                        onClicked: ctl.mode = chip.modelData.key
                    }
                }
            }

            HudField {
                visible: ctl.mode === "cash"
                Layout.fillWidth: true
                fieldObjectName: "pay-received"
                label: qsTr("Cash received (optional)")
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                field.onTextEdited: ctl.cashText = text
            }
            HudText {
                objectName: "pay-cash-error"
                visible: ctl.cashError !== ""
                Layout.fillWidth: true
                text: ctl.cashError
                color: Theme.red
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            HudText {
                objectName: "pay-change"
                visible: ctl.changeText !== ""
                text: ctl.changeText
                color: Theme.green
                font.pixelSize: 20
                font.weight: 800
            }

            // The split's four fields stand in the grid itself: fixed children, no repeater.
            GridLayout {
                visible: ctl.mode === "split"
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 8
                rowSpacing: 8
                SplitField { mode: "cash"; label: qsTr("Cash") }
                SplitField { mode: "upi"; label: "UPI" }
                SplitField { mode: "card"; label: qsTr("Card") }
                SplitField { mode: "credit"; label: qsTr("Credit (udhaar)") }
            }
        }

        UpiQr {
            visible: ctl.showUpi
            Layout.fillWidth: body.columns === 1
            Layout.alignment: Qt.AlignTop
            amount: ctl.upiAmount
        }
    }

    HudText {
        objectName: "pay-error"
        visible: ctl.error !== ""
        Layout.fillWidth: true
        text: ctl.error
        color: Theme.red
        font: Theme.bodyMedium
        wrapMode: Text.WordWrap
    }

    footerContent: [
        CheckBox {
            objectName: "pay-no-receipt"
            visible: ctl.offerNoReceipt
            checked: ctl.noReceipt
            padding: 0
            onToggled: ctl.noReceipt = checked
            Accessible.name: qsTr("No receipt for this bill")
            contentItem: Column {
                leftPadding: 36
                HudText {
                    text: qsTr("No receipt for this bill")
                    color: Theme.onSurface
                    font: Theme.bodyMedium
                }
                HudText {
                    text: qsTr("Do not print it at the shop.")
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                }
            }
        },
        HudButton {
            objectName: "pay-confirm"
            Layout.fillWidth: true
            Layout.preferredHeight: 54
            enabled: ctl.canPay
            iconName: "check"
            iconSize: 22
            text: ctl.confirmText
            font.pixelSize: 17
            font.weight: 800
            onClicked: {
                if (ctl.go()) {
                    sheet.till.payChosen(ctl.choice)
                    sheet.close()
                }
            }
        }
    ]
}
