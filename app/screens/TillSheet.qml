import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// A modal bottom sheet of the till with a drag handle; its content scrolls when it
// is taller than the window. It goes away once closed.
Drawer {
    id: sheet
    default property alias content: column.data
    property alias footerContent: footerRow.data

    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.width : 0
    // As tall as its content, at most the window less a strip at the top.
    readonly property real wantedHeight: handle.height + 16 + column.implicitHeight + footerRow.implicitHeight + 16
                                         + Qt.inputMethod.keyboardRectangle.height
    height: Math.min(wantedHeight, (parent ? parent.height : 0) - 24)
    onClosed: destroy()

    background: Rectangle {
        color: Theme.surface
        radius: Theme.sheetRadius
        border.color: Theme.dialogBorder
        // Only the top corners are rounded.
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: parent.radius
            color: parent.color
        }
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        spacing: 0

        Rectangle {
            id: handle
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 10
            Layout.bottomMargin: 6
            width: 36
            height: 4
            radius: 2
            color: Theme.onSurfaceVariant
            opacity: 0.5
        }
        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ColumnLayout {
                id: column
                x: 20
                width: flick.width - 40
                spacing: 10
            }
        }
        ColumnLayout {
            id: footerRow
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 16 + Qt.inputMethod.keyboardRectangle.height
            spacing: 8
        }
    }
}
