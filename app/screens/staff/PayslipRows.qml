import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The Me tab's payslip rows: month and year with the net pay; a tap opens the payslip.
ColumnLayout {
    id: root
    property var screen: null
    spacing: 8

    PayslipRowsController {
        id: rows
        screen: root.screen
    }

    Column {
        id: payslipsColumn
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: rows.rows
            delegate: HudCard {
                id: card
                required property var row
                width: payslipsColumn.width
                padding: 0
                ItemDelegate {
                    objectName: "payslip-" + card.row.id
                    width: parent.width
                    onClicked: rows.open(card.row.id)
                    contentItem: RowLayout {
                        spacing: 16
                        HudIcon { name: "receipt_long"; color: Theme.onSurfaceVariant }
                        HudText {
                            Layout.fillWidth: true
                            text: card.row.title
                            color: Theme.onSurface
                            font: Theme.bodyLarge
                            elide: Text.ElideRight
                        }
                        HudText {
                            text: card.row.net
                            color: Theme.onSurface
                            font.pixelSize: Theme.bodyLarge.pixelSize
                            font.weight: 800
                        }
                    }
                }
            }
        }
    }
}
