import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// Test-only: buttons on a screen, in a bottom sheet and in a dialog, each beside a
// text that takes the rest of its row; the sheet's last button has a font size of its own.
// The test opens the sheet and the dialog.
Item {
    RowLayout {
        width: parent.width
        HudText { Layout.fillWidth: true; text: "Walk-in customer"; elide: Text.ElideRight }
        HudButton { objectName: "row-clear"; kind: "text"; iconName: "cleaning_services"; text: "Clear" }
    }
    BottomSheet {
        id: sheet
        objectName: "sheet"
        ColumnLayout {
            width: parent.width
            RowLayout {
                Layout.fillWidth: true
                HudText { Layout.fillWidth: true; text: "Walk-in customer"; elide: Text.ElideRight }
                HudButton { objectName: "sheet-choose"; kind: "outlined"; text: "Choose" }
            }
            Button { objectName: "sheet-plain"; text: "Send request" }
            HudButton {
                objectName: "sheet-confirm"
                Layout.fillWidth: true
                iconName: "check"
                text: "Complete sale · ₹523.00"
                font.pixelSize: 17
                font.weight: 800
            }
        }
    }
    HudDialog {
        id: dialog
        objectName: "dialog"
        title: "Sign out?"
        actions: [
            HudButton { objectName: "dialog-cancel"; kind: "text"; text: "Cancel" },
            HudButton { objectName: "dialog-ok"; text: "Sign out" }
        ]
    }
}
