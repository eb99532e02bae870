pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Customer return": the bill lookup, the choice of what comes back, the refund quote
// and the send button; after a send the result view replaces the form. Pushed on the
// app's navigation stack with { stack } and, from a bill, { billNo }.
Page {
    id: page
    objectName: "return-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    // A bill number to look up as soon as the screen shows.
    property string billNo: ""
    readonly property alias controller: screen

    ReturnScreenController {
        id: screen
        billNo: page.billNo
    }

    function openNote(id) {
        Navigator.open("bill", { billId: id })
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            HudIconButton {
                objectName: "return-back"
                visible: page.stack !== null
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: page.stack.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: page.stack !== null ? 0 : 16
                text: qsTr("Customer return")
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

    // A tinted note card: an icon, a title and a line under it.
    component NoteCard: Pane {
        id: note
        property string iconName
        property color tone
        property real strength: 0.15
        property string title
        property string subtitle
        default property alias extra: extraSlot.data
        Layout.fillWidth: true
        padding: 12
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.alpha(note.tone, note.strength)
        }
        ColumnLayout {
            width: note.availableWidth
            spacing: 4
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                HudIcon {
                    name: note.iconName
                    color: note.tone
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    HudText {
                        Layout.fillWidth: true
                        text: note.title
                        color: Theme.onSurface
                        font: Theme.titleMedium
                        wrapMode: Text.WordWrap
                    }
                    HudText {
                        Layout.fillWidth: true
                        text: note.subtitle
                        color: Theme.onSurfaceVariant
                        font: Theme.bodyMedium
                        wrapMode: Text.WordWrap
                    }
                }
            }
            ColumnLayout {
                id: extraSlot
                Layout.fillWidth: true
            }
        }
    }

    component Heading: HudText {
        Layout.fillWidth: true
        Layout.topMargin: 8
        color: Theme.onSurface
        font: Theme.titleMedium
        wrapMode: Text.WordWrap
    }

    Flickable {
        objectName: "return-list"
        anchors.fill: parent
        visible: !screen.hasRequest
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                HudField {
                    id: code
                    Layout.fillWidth: true
                    fieldObjectName: "return-code"
                    label: qsTr("Bill number")
                    text: screen.code
                    inputMethodHints: Qt.ImhNoPredictiveText
                    onTextChanged: screen.code = text
                    onAccepted: screen.find(code.text)
                }
                HudIconButton {
                    objectName: "return-find"
                    iconName: "search"
                    iconColor: Theme.primary
                    text: qsTr("Find")
                    background: Rectangle {
                        radius: width / 2
                        color: Theme.alpha(Theme.primary, 0.16)
                    }
                    onClicked: screen.find(code.text)
                }
            }

            HudText {
                objectName: "return-hint"
                visible: screen.showHint
                Layout.fillWidth: true
                Layout.topMargin: 24
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Scan the barcode on the customer's bill, or type its number.")
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            BusyIndicator {
                objectName: "return-progress"
                visible: screen.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            HudText {
                objectName: "return-error"
                visible: screen.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: screen.error
                color: Theme.red
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }

            ColumnLayout {
                visible: screen.hasBill
                Layout.fillWidth: true
                spacing: 10

                HudCard {
                    objectName: "return-bill"
                    Layout.fillWidth: true
                    RowLayout {
                        width: parent.width
                        spacing: 14
                        HudIcon {
                            name: "receipt_long"
                            color: Theme.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            HudText {
                                objectName: "return-bill-title"
                                Layout.fillWidth: true
                                text: screen.billTitle
                                color: Theme.onSurface
                                font: Theme.titleMedium
                                elide: Text.ElideRight
                            }
                            HudText {
                                objectName: "return-bill-subtitle"
                                Layout.fillWidth: true
                                text: screen.billSubtitle
                                color: Theme.onSurfaceVariant
                                font: Theme.bodyMedium
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }

                // Cards come and go in columns of their own, never straight in a layout.
                Column {
                    id: waitingColumn
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: screen.waitingCards
                        delegate: NoteCard {
                            required property var row
                            width: waitingColumn.width
                            iconName: "hourglass_top"
                            tone: Theme.amber
                            strength: 0.15
                            title: row.title
                            subtitle: row.subtitle
                        }
                    }
                }

                HudText {
                    objectName: "return-fully"
                    visible: screen.fullyReturned
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Everything on this bill has already been returned.")
                    color: Theme.onSurface
                    font: Theme.bodyMedium
                    wrapMode: Text.WordWrap
                }

                NoteCard {
                    objectName: "return-late-card"
                    visible: screen.late
                    iconName: "event_busy"
                    tone: Theme.red
                    strength: 0.12
                    title: qsTr("Late return")
                    subtitle: screen.lateSubtitle
                    CheckBox {
                        id: lateBox
                        objectName: "return-late"
                        Layout.fillWidth: true
                        text: screen.lateLabel
                        contentItem: HudText {
                            text: lateBox.text
                            font: lateBox.font
                            leftPadding: lateBox.indicator.width + lateBox.spacing
                            verticalAlignment: Text.AlignVCenter
                            wrapMode: Text.WordWrap
                            Accessible.ignored: true
                        }
                        checked: screen.lateOk
                        onToggled: screen.lateOk = checked
                    }
                }

                Heading {
                    text: qsTr("What is coming back?")
                }

                Column {
                    id: linesColumn
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: screen.lines
                        delegate: HudCard {
                            id: line
                            required property var row
                            width: linesColumn.width
                            padding: 12
                            ColumnLayout {
                                width: line.availableWidth
                                spacing: 6
                                RowLayout {
                                    Layout.fillWidth: true
                                    spacing: 8
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        HudText {
                                            Layout.fillWidth: true
                                            text: line.row.title
                                            color: Theme.onSurface
                                            font.pixelSize: 15
                                            font.weight: Font.Bold
                                            wrapMode: Text.WordWrap
                                        }
                                        HudText {
                                            Layout.fillWidth: true
                                            text: line.row.subtitle
                                            color: Theme.onSurfaceVariant
                                            font.pixelSize: 12
                                            wrapMode: Text.WordWrap
                                        }
                                    }
                                    HudIconButton {
                                        objectName: "return-minus-" + line.row.key
                                        visible: line.row.returnable
                                        enabled: line.row.canMinus
                                        iconName: "remove"
                                        text: qsTr("Less")
                                        onClicked: screen.minus(line.row.key)
                                    }
                                    HudText {
                                        objectName: "return-qty-" + line.row.key
                                        visible: line.row.returnable
                                        Layout.preferredWidth: 32
                                        horizontalAlignment: Text.AlignHCenter
                                        text: line.row.qtyText
                                        color: Theme.onSurface
                                        font.pixelSize: 16
                                        font.weight: Font.Bold
                                    }
                                    HudIconButton {
                                        objectName: "return-plus-" + line.row.key
                                        visible: line.row.returnable
                                        enabled: line.row.canPlus
                                        iconName: "add"
                                        text: qsTr("More")
                                        onClicked: screen.plus(line.row.key)
                                    }
                                    HudText {
                                        objectName: "return-all-" + line.row.key
                                        visible: !line.row.returnable
                                        text: qsTr("All returned")
                                        color: Theme.onSurfaceVariant
                                        font: Theme.bodyMedium
                                    }
                                }
                                SegmentedButtons {
                                    objectName: "return-cond-" + line.row.key
                                    visible: line.row.chosen
                                    Layout.fillWidth: true
                                    model: [{ key: "good", label: "✓ " + qsTr("Good — back on the shelf") },
                                            { key: "damaged", label: qsTr("Damaged") }]
                                    selected: line.row.condition
                                    onPicked: key => screen.setCondition(line.row.key, key)
                                }
                            }
                        }
                    }
                }

                HudComboBox {
                    id: reason
                    objectName: "return-reason"
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    model: screen.reasonOptions
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: screen.reasonIndex
                    displayText: currentIndex < 0 ? qsTr("Reason for the return") : currentText
                    Accessible.name: qsTr("Reason for the return")
                    onActivated: index => screen.choose(reason.valueAt(index))
                }

                HudField {
                    Layout.fillWidth: true
                    fieldObjectName: "return-note"
                    label: screen.noteLabel
                    text: screen.note
                    helper: screen.note.length + " / " + screen.noteMax
                    field.maximumLength: screen.noteMax
                    onTextChanged: screen.note = text
                }

                Heading {
                    text: qsTr("How does the money go back?")
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: screen.modes
                        delegate: HudChip {
                            required property var row
                            objectName: "return-mode-" + row.key
                            text: row.label
                            checked: row.key === screen.refundMode
                            onClicked: screen.pickMode(row.key)
                        }
                    }
                }
                HudText {
                    objectName: "return-credit-hint"
                    visible: screen.noCustomer
                    Layout.fillWidth: true
                    text: qsTr("Store credit needs a customer on the bill.")
                    color: Theme.onSurfaceVariant
                    font.pixelSize: 12
                    wrapMode: Text.WordWrap
                }

                HudText {
                    objectName: "return-quote-error"
                    visible: screen.quoteError !== ""
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    text: screen.quoteError
                    color: Theme.red
                    font: Theme.bodyMedium
                    wrapMode: Text.WordWrap
                }
                RefundSummary {
                    visible: screen.hasQuote
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    summary: screen.summary
                    freeLines: screen.freeLines
                }

                HudButton {
                    id: sendButton
                    objectName: "return-send"
                    Layout.fillWidth: true
                    Layout.topMargin: 6
                    enabled: screen.canSend
                    text: screen.sendLabel
                    onClicked: screen.sendNow()
                    contentItem: RowLayout {
                        spacing: 8
                        opacity: sendButton.enabled ? 1 : 0.45
                        Item { Layout.fillWidth: true }
                        BusyIndicator {
                            visible: screen.sending
                            running: visible
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                        }
                        HudIcon {
                            visible: !screen.sending
                            name: screen.sendIcon
                            size: 18
                            color: Theme.onPrimary
                        }
                        HudText {
                            text: sendButton.text
                            font: sendButton.font
                            color: Theme.onPrimary
                            elide: Text.ElideRight
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }
        }
    }

    RefundResult {
        anchors.fill: parent
        visible: screen.hasRequest
        screen: page.controller
        onOpenNote: id => page.openNote(id)
    }
}
