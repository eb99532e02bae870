import QtQuick
import QtQuick.Controls
import Tillora

// A modal bottom sheet: surface, rounded top corners, accent border; Escape or a tap
// outside closes it. BottomSheet { id: sheet; <content> }  …  sheet.open()
Popup {
    id: sheet
    parent: Overlay.overlay
    modal: true
    // Pop-ups do not inherit the screen's font: their controls show texts as written here.
    font.capitalization: Font.MixedCase
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: parent ? Math.min(parent.width, 720) : 720
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    height: Math.min(implicitHeight, parent ? parent.height * 0.9 : implicitHeight)
    padding: 20
    topPadding: 28

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 180; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }

    background: Item {
        clip: true
        // Square bottom corners: the rounded box runs past the bottom edge.
        Rectangle {
            width: parent.width
            height: parent.height + Theme.sheetRadius
            radius: Theme.sheetRadius
            color: Theme.surface
            border.color: Theme.dialogBorder
            border.width: 1
        }
        Rectangle {  // drag handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: 10
            width: 32
            height: 4
            radius: 2
            color: Theme.onSurfaceVariant
            opacity: 0.5
        }
    }
}
