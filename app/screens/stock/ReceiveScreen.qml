pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Receive goods": supplier, invoice number, the scanned lines and the save.
Page {
    id: page
    objectName: "receive-screen"
    // The navigation stack it was pushed on, if any; `closed` once it left it.
    property var stack: null
    signal closed()
    StackView.onRemoved: page.closed()

    readonly property ReceiveScreenController controller: ctl

    ReceiveScreenController {
        id: ctl
        onSnackShown: (text, colour, tinted) => recvSnack.show(text, colour, tinted)
        onPickProduct: rows => page.openPopup(productPick, { rows: rows })
        onPickSupplier: page.openPopup(supplierDialog, { opener: ctl })
        onLineEditorOpened: editor => page.openPopup(lineEditor, { editor: editor, screen: ctl })
        onShowSaved: (title, text) => saved.ask(title, text)
    }

    function openPopup(component, properties) {
        const popup = component.createObject(page, properties)
        popup.open()
    }

    Component {
        id: supplierDialog
        SupplierDialog {}
    }
    Component {
        id: lineEditor
        LineEditor {}
    }

    header: StockPageBar {
        title: qsTr("Receive goods")
        canGoBack: page.stack !== null
        onBack: page.stack.pop()
    }

    HudBackground {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            spacing: 8
            HudButton {
                id: supplierButton
                objectName: "recv-supplier"
                Layout.fillWidth: true
                kind: "outlined"
                text: ctl.supplierText
                onClicked: ctl.chooseSupplier()
                contentItem: RowLayout {
                    spacing: 8
                    HudIcon {
                        name: "local_shipping"
                        size: 18
                        color: Theme.primary
                    }
                    HudText {
                        Layout.fillWidth: true
                        text: supplierButton.text
                        font: supplierButton.font
                        color: Theme.primary
                        elide: Text.ElideRight
                    }
                }
            }
            HudField {
                objectName: "recv-invoice-box"
                fieldObjectName: "recv-invoice"
                Layout.preferredWidth: 130
                placeholderText: qsTr("Invoice no.")
                text: ctl.invoice
                onTextChanged: ctl.invoice = text
            }
        }

        TextField {
            id: search
            objectName: "recv-search"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            placeholderText: qsTr("Scan, type a barcode or a name")
            placeholderTextColor: Theme.onSurfaceVariant
            color: Theme.onSurface
            text: ctl.query
            leftPadding: 40
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            selectByMouse: true
            Accessible.name: placeholderText
            onTextEdited: ctl.query = text
            onAccepted: ctl.submit(text)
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

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: lineList
                objectName: "recv-lines"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                visible: ctl.hasLines
                clip: true
                spacing: 6
                model: ctl.lines
                delegate: ItemDelegate {
                    id: lineCard
                    required property var modelData
                    required property int index
                    objectName: lineCard.modelData.key
                    width: lineList.width
                    padding: 12
                    Accessible.name: lineCard.modelData.name
                    onClicked: ctl.editLine(lineCard.index)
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
                                text: lineCard.modelData.name
                                color: Theme.onSurface
                                font.bold: true
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }
                            HudText {
                                Layout.fillWidth: true
                                text: lineCard.modelData.subtitle
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                                wrapMode: Text.WordWrap
                            }
                        }
                        HudText {
                            objectName: "recv-qty-" + lineCard.modelData.productId
                            text: lineCard.modelData.qtyText
                            color: Theme.onSurface
                            font.pixelSize: 18
                            font.weight: 800
                        }
                    }
                }
            }

            // The empty view, with this app's recent receipts.
            Flickable {
                anchors.fill: parent
                visible: !ctl.hasLines
                contentHeight: emptyColumn.implicitHeight + 32
                clip: true
                ColumnLayout {
                    id: emptyColumn
                    width: parent.width - 24
                    x: 12
                    y: 16
                    spacing: 8
                    HudIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "inventory_2"
                        size: 64
                        color: Theme.alpha(Theme.accent, 0.6)
                    }
                    HudText {
                        objectName: "recv-empty"
                        Layout.fillWidth: true
                        horizontalAlignment: Text.AlignHCenter
                        text: qsTr("Scan each item that arrived")
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                        wrapMode: Text.WordWrap
                    }
                    HudText {
                        visible: ctl.recent.length > 0
                        Layout.topMargin: 16
                        text: qsTr("Recent receipts from this app")
                        color: Theme.onSurface
                        font: Theme.titleMedium
                    }
                    Column {
                        id: recentColumn
                        Layout.fillWidth: true
                        spacing: 8
                        RowsModel {
                            id: recentRows
                            values: ctl.recent
                        }
                        Repeater {
                            model: recentRows
                            delegate: RowLayout {
                                id: receipt
                                required property var row
                                required property int index
                                width: recentColumn.width
                                objectName: "recv-recent-" + receipt.index
                                spacing: 10
                                HudIcon {
                                    name: receipt.row.draft ? "hourglass_empty" : "check_circle"
                                    color: receipt.row.draft ? Theme.amber : Theme.green
                                    size: 20
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    HudText {
                                        Layout.fillWidth: true
                                        text: receipt.row.first
                                        color: Theme.onSurface
                                        font.pixelSize: 13
                                        elide: Text.ElideRight
                                    }
                                    HudText {
                                        Layout.fillWidth: true
                                        text: receipt.row.second
                                        color: Theme.onSurfaceVariant
                                        font.pixelSize: 12
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: bottomBar
            objectName: "recv-bar"
            visible: ctl.hasLines
            Layout.fillWidth: true
            implicitHeight: barRow.implicitHeight + 24
            color: Theme.barBackground
            border.color: Theme.appBarBorder

            RowLayout {
                id: barRow
                anchors.fill: parent
                anchors.margins: 12
                spacing: 12
                HudText {
                    objectName: "recv-total"
                    Layout.fillWidth: true
                    text: ctl.barText
                    color: Theme.onSurface
                    font.bold: true
                    elide: Text.ElideRight
                }
                HudButton {
                    id: saveButton
                    objectName: "recv-save"
                    enabled: !ctl.busy
                    text: qsTr("Save receipt")
                    onClicked: ctl.startSave()
                    contentItem: RowLayout {
                        spacing: 8
                        Item {
                            implicitWidth: 18
                            implicitHeight: 18
                            HudIcon {
                                visible: !ctl.busy
                                anchors.centerIn: parent
                                name: "save"
                                size: 18
                                color: Theme.onPrimary
                            }
                            BusyIndicator {
                                visible: ctl.busy
                                running: visible
                                anchors.fill: parent
                            }
                        }
                        HudText {
                            text: saveButton.text
                            font: saveButton.font
                            color: Theme.onPrimary
                        }
                    }
                }
            }
        }
    }

    // The receiving screen's own snack bar, clear of the bottom bar.
    Rectangle {
        id: recvSnack
        objectName: "recv-snack"
        property string text
        property bool tinted: false
        visible: false
        z: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        anchors.bottomMargin: (bottomBar.visible ? bottomBar.height : 0) + 12
        implicitHeight: snackText.implicitHeight + 24
        radius: Theme.snackRadius
        border.color: Theme.snackBorder
        function show(text, colour, tinted) {
            recvSnack.text = text
            recvSnack.tinted = tinted
            recvSnack.color = tinted ? colour : Theme.snackBackground
            recvSnack.visible = true
            snackTimer.restart()
        }
        HudText {
            id: snackText
            objectName: "recv-snack-text"
            anchors.fill: parent
            anchors.margins: 12
            text: recvSnack.text
            color: recvSnack.tinted ? "black" : Theme.snackText
            font.bold: recvSnack.tinted
            wrapMode: Text.WordWrap
        }
        Timer {
            id: snackTimer
            interval: 4000
            onTriggered: recvSnack.visible = false
        }
        TapHandler { onTapped: recvSnack.visible = false }
    }

    // The catalogue's matches of a typed name; a row adds that product.
    Component {
        id: productPick
        BottomSheet {
            id: sheet
            objectName: "recv-pick"
            required property var rows
            property bool answered: false
            function answer(id) {
                if (sheet.answered)
                    return
                sheet.answered = true
                ctl.productPicked(id)
                sheet.close()
            }
            onClosed: {
                sheet.answer(undefined)
                sheet.destroy()
            }
            ListView {
                anchors.fill: parent
                implicitHeight: Math.min(contentHeight, 480)
                clip: true
                model: sheet.rows
                delegate: ItemDelegate {
                    id: pickRow
                    required property var modelData
                    required property int index
                    objectName: "recv-pick-" + pickRow.index
                    width: ListView.view.width
                    Accessible.name: pickRow.modelData.name
                    onClicked: sheet.answer(pickRow.modelData.id)
                    contentItem: ColumnLayout {
                        spacing: 2
                        HudText {
                            Layout.fillWidth: true
                            text: pickRow.modelData.name
                            color: Theme.onSurface
                            font: Theme.bodyLarge
                            elide: Text.ElideRight
                        }
                        HudText {
                            Layout.fillWidth: true
                            text: pickRow.modelData.barcode
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
    }

    HudDialog {
        id: saved
        objectName: "recv-saved"
        property string text
        function ask(title, text) {
            saved.title = title
            saved.text = text
            saved.open()
        }
        onClosed: ctl.savedClosed()
        ColumnLayout {
            width: parent.width
            spacing: 12
            HudIcon {
                Layout.alignment: Qt.AlignHCenter
                name: "check_circle"
                size: 48
                color: Theme.green
            }
            HudText {
                objectName: "recv-saved-text"
                Layout.fillWidth: true
                text: saved.text
                color: Theme.onSurface
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
        }
        actions: [
            HudButton {
                objectName: "recv-saved-ok"
                text: qsTr("OK")
                onClicked: saved.close()
            }
        ]
    }
}
