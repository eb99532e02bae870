import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The result of a sent return: made (credit note), refused by the owner, or waiting
// for the owner; with the way to the credit note, "Check again" and "Another return".
Flickable {
    id: view
    objectName: "return-result-view"
    required property ReturnScreenController screen
    readonly property var result: screen.result
    readonly property color tone: result.tone === "green" ? Theme.green : result.tone === "red" ? Theme.red : Theme.amber
    // "Open the credit note": the bill id of the credit note.
    signal openNote(string id)

    contentHeight: column.implicitHeight + 64
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    ColumnLayout {
        id: column
        width: Math.min(480, view.width - 32)
        x: (view.width - width) / 2
        y: 32
        spacing: 12

        HudIcon {
            Layout.alignment: Qt.AlignHCenter
            name: view.result.icon ?? "hourglass_top"
            size: 72
            color: view.tone
            glow: true
        }
        HudText {
            objectName: "return-result"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: view.result.title ?? ""
            color: Theme.onSurface
            font: Theme.titleLarge
            wrapMode: Text.WordWrap
        }
        GlowText {
            objectName: "return-result-total"
            Layout.alignment: Qt.AlignHCenter
            text: view.result.totalText ?? ""
            size: 30
            color: view.tone
        }
        HudText {
            objectName: "return-result-line"
            visible: text !== ""
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: view.result.line ?? ""
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        Item { implicitHeight: 8 }
        BillActionButton {
            objectName: "return-open-note"
            visible: view.result.canOpenNote ?? false
            Layout.fillWidth: true
            iconName: "print"
            text: qsTr("Open the credit note (print / share)")
            onClicked: view.openNote(view.result.returnId)
        }
        BillActionButton {
            objectName: "return-check-again"
            visible: view.result.canCheckAgain ?? false
            Layout.fillWidth: true
            kind: "outlined"
            iconName: "refresh"
            text: qsTr("Check again")
            onClicked: view.screen.checkAgainNow()
        }
        BillActionButton {
            objectName: "return-another"
            Layout.fillWidth: true
            kind: "outlined"
            iconName: "assignment_return"
            text: qsTr("Another return")
            onClicked: view.screen.another()
        }
    }
}
