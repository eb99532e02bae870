import QtQuick
import QtQuick.Layouts
import Tillora

// A bottom sheet of the till: its content scrolls when taller than the window, the
// footer stays in view. It goes away once closed.
BottomSheet {
    id: sheet
    default property alias content: column.data
    property alias footerContent: footer.data

    onClosed: destroy()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Flickable {
            id: flick
            Layout.fillWidth: true
            Layout.fillHeight: true
            implicitHeight: column.implicitHeight
            contentHeight: column.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            ColumnLayout {
                id: column
                width: flick.width
                spacing: 10
            }
        }
        ColumnLayout {
            id: footer
            Layout.fillWidth: true
            spacing: 8
        }
    }
}
