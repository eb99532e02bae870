import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// A modal dialog in the theme: surface, rounded 18, accent border; Escape or a tap
// outside closes it.
Dialog {
    id: dialog
    // The action buttons, right-aligned in the footer in their order.
    property alias actions: actionRow.data
    modal: true
    // Pop-ups do not inherit the screen's font: their controls show texts as written here.
    font.capitalization: Font.MixedCase
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 20
    topPadding: 8
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: Rectangle {
        color: Theme.surface
        radius: Theme.dialogRadius
        border.color: Theme.dialogBorder
        border.width: 1
    }
    header: Text {
        textFormat: Text.PlainText
        visible: dialog.title !== ""
        text: dialog.title
        color: Theme.onSurface
        font: Theme.titleLarge
        wrapMode: Text.WordWrap
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        bottomPadding: 8
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    footer: Item {
        implicitHeight: actionRow.implicitHeight + 16
        RowLayout {
            id: actionRow
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.top: parent.top
            spacing: 8
        }
    }
}
