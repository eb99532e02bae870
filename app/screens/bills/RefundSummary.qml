import QtQuick
import QtQuick.Layouts
import Tillora

// The refund panel of the customer return: the quoted refund, its GST, the gifts that
// stay with the customer and, when the return waits, the owner-approval notes.
HudPanel {
    id: panel
    objectName: "return-summary"
    // ReturnScreenController.summary
    required property var summary
    // ReturnScreenController.freeLines
    required property RowsModel freeLines
    glow: 0.6

    ColumnLayout {
        width: panel.availableWidth
        spacing: 4
        HudText {
            text: qsTr("Refund")
            color: Theme.onSurfaceVariant
            font: Theme.labelMedium
        }
        GlowText {
            objectName: "return-total"
            text: panel.summary.totalText ?? ""
            size: 28
            color: Theme.accent
        }
        HudText {
            objectName: "return-tax"
            visible: text !== ""
            text: panel.summary.taxLine ?? ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        // The gifts that stay, in a column of their own that keeps its lines while the
        // quote is asked again.
        Column {
            id: freeColumn
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: panel.freeLines
                delegate: HudText {
                    required property string row
                    width: freeColumn.width
                    text: row
                    color: Theme.amber
                    font: Theme.bodyMedium
                    wrapMode: Text.WordWrap
                }
            }
        }
        HudText {
            objectName: "return-owner-line"
            visible: panel.summary.needsOwner ?? false
            Layout.fillWidth: true
            Layout.topMargin: 4
            text: panel.summary.ownerLine ?? ""
            color: Theme.amber
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.WordWrap
        }
        HudText {
            visible: panel.summary.needsOwner ?? false
            Layout.fillWidth: true
            text: panel.summary.ownerHint ?? ""
            color: Theme.onSurfaceVariant
            font.pixelSize: 12
            wrapMode: Text.WordWrap
        }
    }
}
