pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The till: code entry and search, the bill's lines, totals and the way to pay.
// The home shell shows it as the page of the tab "till".
Item {
    id: page
    objectName: "till-screen"

    readonly property TillScreenController controller: till

    TillScreenController {
        id: till
        onSnack: (text, colour) => tillSnack.show(text, colour)
        onFocusField: search.forceActiveFocus()
        onAskNearExpiry: (title, text) => nearExpiry.ask(title, text)
        onPickCustomer: page.openPopup(customerPick, { opener: till })
        onOpenPaySheet: page.openPopup(paySheet, { till: till })
        onLineSheetOpened: sheet => page.openPopup(lineSheet, { sheet: sheet, till: till })
        onShowRefusal: (title, message) => refusal.ask(title, message)
        onShowBillDone: screen => page.openBillDone(screen)
    }

    function openPopup(component, properties) {
        const popup = component.createObject(page, properties)
        popup.open()
    }

    // The sale-complete page goes over the home on the app's navigation stack.
    function navStack() {
        for (let item = page.parent; item; item = item.parent) {
            if (item.objectName === "nav-stack")
                return item
        }
        return null
    }
    function openBillDone(screen) {
        const stack = page.navStack()
        if (stack)
            stack.push(billDone.createObject(stack, { done: screen, till: till, stack: stack }))
        else
            page.openPopup(billDonePopup, { done: screen })
    }

    HudBackground {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        TextField {
            id: search
            objectName: "till-search"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            placeholderText: qsTr("Scan, type a barcode or a name")
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            text: till.search
            leftPadding: 40
            rightPadding: 44
            topPadding: 10
            bottomPadding: 10
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            selectByMouse: true
            Accessible.name: placeholderText
            onTextEdited: till.search = text
            onAccepted: till.submit(text)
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
            HudIconButton {
                objectName: "till-search-clear"
                visible: search.text !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                text: qsTr("Clear")
                onClicked: till.clearSearch()
            }
        }

        HudText {
            objectName: "till-catalog-hint"
            visible: till.catalogHint !== ""
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            text: till.catalogHint
            color: Theme.amber
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 8

            HudChip {
                objectName: "till-customer"
                Layout.maximumWidth: page.width * 0.6
                iconName: till.hasCustomer ? "person" : "person_outline"
                text: till.customerName
                onClicked: till.chooseCustomer()
            }
            HudButton {
                objectName: "till-clear"
                visible: till.hasLines
                kind: "text"
                iconName: "cleaning_services"
                text: qsTr("Clear")
                onClicked: clearAsk.open()
            }
            Item {
                Layout.fillWidth: true
            }
        }

        // The body: search hits, else the empty state, else the bill's lines.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: hitList
                objectName: "till-hits"
                anchors.fill: parent
                visible: till.hits.count > 0
                clip: true
                // Rows are made when they come into view, never ahead in the background: every keystroke
                // resets the hits, and a reset under a row still being made ahead cancels a row index the
                // new hits no longer have.
                cacheBuffer: 0
                model: till.hits
                delegate: ItemDelegate {
                    id: hit
                    required property var productId
                    required property string name
                    required property string detail
                    required property int index
                    objectName: "hit-" + hit.productId
                    width: hitList.width
                    Accessible.name: hit.name
                    onClicked: till.addHit(hit.index)
                    contentItem: RowLayout {
                        spacing: 8
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            HudText {
                                Layout.fillWidth: true
                                text: hit.name
                                color: Theme.onSurface
                                font: Theme.bodyLarge
                                elide: Text.ElideRight
                            }
                            HudText {
                                Layout.fillWidth: true
                                text: hit.detail
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                                elide: Text.ElideRight
                            }
                        }
                        HudIcon {
                            name: "add_circle"
                            color: Theme.accent
                            size: 24
                        }
                    }
                }
            }

            EmptyState {
                objectName: "till-empty"
                visible: till.hits.count === 0 && !till.hasLines
                anchors.centerIn: parent
                width: parent.width - 24
                icon: "shopping_basket"
                text: qsTr("Scan an item to start the bill")
            }

            ListView {
                id: lineList
                objectName: "till-lines"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                visible: till.hits.count === 0 && till.hasLines
                clip: true
                spacing: 6
                model: till.lines
                delegate: LineTile {
                    width: lineList.width
                }
            }
        }

        // The totals bar.
        Rectangle {
            objectName: "till-total-bar"
            Layout.fillWidth: true
            implicitHeight: totalRow.implicitHeight + 24
            color: Theme.barBackground
            border.color: Theme.appBarBorder

            RowLayout {
                id: totalRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    HudText {
                        objectName: "till-count"
                        Layout.fillWidth: true
                        text: till.countLine
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    GlowText {
                        objectName: "till-total"
                        Layout.fillWidth: true
                        text: till.totalText
                        size: 26
                    }
                }
                HudButton {
                    objectName: "till-pay"
                    Layout.minimumWidth: 140
                    Layout.minimumHeight: 52
                    enabled: till.canPay
                    iconName: "payments"
                    iconSize: 22
                    text: qsTr("Pay")
                    font.pixelSize: 18
                    font.weight: 800
                    onClicked: till.startPay()
                }
            }
        }
    }

    // One row of the bill.
    component LineTile: ItemDelegate {
        id: tile
        required property int index
        required property var productId
        required property string name
        required property bool isFree
        required property string priceText
        required property string mrpText
        required property bool cold
        required property bool belowCost
        required property string giftsText
        required property string qtyText
        required property string amountText
        objectName: (tile.isFree ? "gift-" : "line-") + tile.productId
        padding: 10
        Accessible.name: tile.name
        onClicked: if (!tile.isFree) till.openLine(tile.index)
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.cardColor
            border.color: Theme.cardBorder
        }
        contentItem: RowLayout {
            spacing: 6
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                HudText {
                    Layout.fillWidth: true
                    text: tile.name
                    color: Theme.onSurface
                    font.bold: true
                    font.pixelSize: 15
                    elide: Text.ElideRight
                }
                HudText {
                    visible: tile.isFree
                    text: qsTr("Free gift")
                    color: Theme.green
                    font.pixelSize: 12
                }
                Flow {
                    visible: !tile.isFree
                    Layout.fillWidth: true
                    spacing: 8
                    HudText {
                        text: tile.priceText
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    HudText {
                        visible: tile.mrpText !== ""
                        text: tile.mrpText
                        font.strikeout: true
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    HudText {
                        visible: tile.cold
                        text: "\u2744"
                        color: Theme.blue
                        font.pixelSize: 12
                    }
                    HudText {
                        visible: tile.belowCost
                        text: qsTr("below cost")
                        color: Theme.red
                        font.pixelSize: 12
                    }
                    HudText {
                        visible: tile.giftsText !== ""
                        text: tile.giftsText
                        color: Theme.green
                        font.pixelSize: 12
                    }
                }
            }
            HudIconButton {
                visible: tile.isFree
                objectName: "gift-remove-" + tile.productId
                iconName: "close"
                text: qsTr("Remove")
                onClicked: till.removeLine(tile.index)
            }
            HudIconButton {
                visible: !tile.isFree
                objectName: "minus-" + tile.productId
                iconName: "remove_circle_outline"
                text: qsTr("Remove one")
                onClicked: till.minus(tile.index)
            }
            HudText {
                visible: !tile.isFree
                objectName: "qty-" + tile.productId
                Layout.preferredWidth: 34
                horizontalAlignment: Text.AlignHCenter
                text: tile.qtyText
                color: Theme.onSurface
                font.bold: true
            }
            HudIconButton {
                visible: !tile.isFree
                objectName: "plus-" + tile.productId
                iconName: "add_circle"
                iconColor: Theme.accent
                text: qsTr("Add one")
                onClicked: till.plus(tile.index)
            }
            HudText {
                objectName: "amount-" + tile.productId
                Layout.preferredWidth: 74
                horizontalAlignment: Text.AlignRight
                text: tile.amountText
                color: Theme.onSurface
                font.bold: true
            }
        }
    }

    // The till's own snack bar: coloured, above the totals bar, gone after 3 seconds.
    Rectangle {
        id: tillSnack
        objectName: "till-snack"
        property string text
        visible: false
        z: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.bottomMargin: 96
        implicitHeight: snackText.implicitHeight + 24
        radius: Theme.snackRadius
        function show(text, colour) {
            tillSnack.text = text
            tillSnack.color = colour
            tillSnack.visible = true
            snackTimer.restart()
        }
        HudText {
            id: snackText
            objectName: "till-snack-text"
            anchors.fill: parent
            anchors.margins: 12
            text: tillSnack.text
            color: "black"
            font.bold: true
            wrapMode: Text.WordWrap
        }
        Timer {
            id: snackTimer
            interval: 3000
            onTriggered: tillSnack.visible = false
        }
    }

    component DialogButtons: Item {
        default property alias buttons: buttonRow.data
        implicitWidth: buttonRow.implicitWidth + 32
        implicitHeight: buttonRow.implicitHeight + 16
        Row {
            id: buttonRow
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            spacing: 8
        }
    }

    HudDialog {
        id: nearExpiry
        objectName: "near-expiry-dialog"
        property string text
        property bool answered: false
        function ask(title, text) {
            nearExpiry.title = title
            nearExpiry.text = text
            nearExpiry.answered = false
            nearExpiry.open()
        }
        function answer(add) {
            if (nearExpiry.answered)
                return
            nearExpiry.answered = true
            till.nearExpiryAnswered(add)
            nearExpiry.close()
        }
        onClosed: nearExpiry.answer(false)
        HudText {
            width: parent.width
            text: nearExpiry.text
            color: Theme.onSurface
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        footer: DialogButtons {
            HudButton {
                objectName: "near-expiry-cancel"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: nearExpiry.answer(false)
            }
            HudButton {
                objectName: "near-expiry-add"
                text: qsTr("Add")
                onClicked: nearExpiry.answer(true)
            }
        }
    }

    HudDialog {
        id: clearAsk
        objectName: "clear-dialog"
        title: qsTr("Clear this bill?")
        footer: DialogButtons {
            HudButton {
                objectName: "clear-cancel"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: clearAsk.close()
            }
            HudButton {
                objectName: "clear-confirm"
                text: qsTr("Clear")
                onClicked: {
                    till.clearBill()
                    clearAsk.close()
                }
            }
        }
    }

    HudDialog {
        id: refusal
        objectName: "refusal-dialog"
        property string text
        function ask(title, text) {
            refusal.title = title
            refusal.text = text
            refusal.open()
        }
        onClosed: till.refusalClosed()
        HudText {
            objectName: "refusal-text"
            width: parent.width
            text: refusal.text
            color: Theme.onSurface
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        footer: DialogButtons {
            HudButton {
                objectName: "refusal-ok"
                text: qsTr("OK")
                onClicked: refusal.close()
            }
        }
    }

    Component {
        id: paySheet
        PaySheet {}
    }

    Component {
        id: lineSheet
        LineSheet {}
    }

    Component {
        id: customerPick
        CustomerDialog {}
    }

    Component {
        id: billDone
        BillDoneScreen {}
    }

    Component {
        id: billDonePopup
        Popup {
            id: popup
            required property BillDoneScreenController done
            parent: Overlay.overlay
            // Texts as written: pop-ups do not inherit the screen's font.
            font.capitalization: Font.MixedCase
            width: parent ? parent.width : 0
            height: parent ? parent.height : 0
            modal: true
            padding: 0
            closePolicy: Popup.NoAutoClose
            onClosed: popup.destroy()
            Connections {
                target: popup.done
                function onCloseRequested() {
                    popup.close()
                }
            }
            BillDoneScreen {
                anchors.fill: parent
                done: popup.done
                till: till
            }
        }
    }
}
