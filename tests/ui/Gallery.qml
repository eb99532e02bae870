import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// Test-only: the shared pieces side by side in the dark theme, for a screenshot.
Item {
    id: root
    width: 1280
    height: 800

    HudBackground {
        anchors.fill: parent

        ColumnLayout {
            x: 32
            y: 32
            width: 520
            spacing: 20

            SectionCard {
                Layout.fillWidth: true
                title: qsTr("Today")
                icon: "insights"
                trailing: HudBadge { text: "3" }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    GlowText { text: Money.money(1234567.5); size: 32 }
                    ProgressRow { Layout.fillWidth: true; value: 0.62 }
                    ResponsiveGrid {
                        Layout.fillWidth: true
                        Repeater {
                            model: 5
                            HudCard {
                                implicitHeight: 56 + (index % 2) * 16
                                HudText { text: "Cell " + (index + 1) }
                            }
                        }
                    }
                    RowLayout {
                        spacing: 8
                        HudChip { text: "Cash"; checkable: true; checked: true }
                        HudChip { text: "Card"; checkable: true }
                        SegmentedButtons {
                            model: [{key: "58", label: "58 mm"}, {key: "80", label: "80 mm"}]
                            selected: "58"
                        }
                    }
                }
            }
            SectionCard {
                Layout.fillWidth: true
                title: qsTr("Bills")
                icon: "receipt_long"
                EmptyState {
                    Layout.fillWidth: true
                    icon: "inbox"
                    text: "No bills yet"
                }
            }
        }
    }

    AskNumberDialog {
        id: numberDialog
        anchors.centerIn: undefined
        x: 620
        y: 40
        dim: false
        closePolicy: Popup.NoAutoClose
        ask: AskNumber {
            title: "Counted quantity"
            label: "Quantity"
            helper: "Rice 5 kg · on shelf"
            message: "Count every pack on the shelf and in the back store."
            initialText: "12"
        }
    }
    AskTextDialog {
        id: textDialog
        anchors.centerIn: undefined
        x: 620
        y: 400
        dim: false
        closePolicy: Popup.NoAutoClose
        ask: AskText { title: "Reject this return?"; hint: "Why not (optional)"; okLabel: "Reject"; required: true }
    }
    SnackBarHost {}
    function openAll() {
        numberDialog.open()
        textDialog.open()
        Snack.show("Sent to the printer")
    }
}
