import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The Me tab's leave: the user's own leave, "Apply for leave" and the team's leave
// waiting for a decision. `screen` is the Me tab's controller.
ColumnLayout {
    id: root
    property var screen: null
    spacing: 8

    LeaveRowsController {
        id: rows
        screen: root.screen
        onSheetOpened: sheet => sheetHost.show(sheet)
    }

    component Row: HudCard {
        id: card
        property string title
        property string subtitle
        default property alias trailing: trailingRow.data
        Layout.fillWidth: true
        padding: 0
        RowLayout {
            width: parent.width
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 10
                Layout.leftMargin: 16
                spacing: 2
                HudText {
                    Layout.fillWidth: true
                    text: card.title
                    color: Theme.onSurface
                    font: Theme.bodyLarge
                    elide: Text.ElideRight
                }
                HudText {
                    Layout.fillWidth: true
                    text: card.subtitle
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                    wrapMode: Text.WordWrap
                }
            }
            RowLayout {
                id: trailingRow
                Layout.rightMargin: 8
                spacing: 4
            }
        }
    }

    Column {
        id: leavesColumn
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: rows.leaves
            delegate: Row {
                id: ownRow
                required property var row
                width: leavesColumn.width
                objectName: "leave-" + row.id
                title: row.title
                subtitle: row.subtitle
                HudButton {
                    objectName: "leave-cancel-" + ownRow.row.id
                    visible: ownRow.row.pending
                    kind: "text"
                    text: qsTr("Cancel")
                    onClicked: rows.cancel(ownRow.row.id)
                }
            }
        }
    }
    HudButton {
        objectName: "me-leave"
        kind: "tonal"
        iconName: "event_available"
        text: qsTr("Apply for leave")
        onClicked: rows.tapApply()
    }
    HudText {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: rows.team.count > 0
        text: qsTr("My team's leave waiting")
        color: Theme.onSurface
        font: Theme.titleMedium
        Accessible.role: Accessible.Heading
    }
    Column {
        id: teamColumn
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: rows.team
            delegate: Row {
                id: teamRow
                required property var row
                width: teamColumn.width
                objectName: "team-leave-" + row.id
                title: row.title
                subtitle: row.subtitle
                HudIconButton {
                    objectName: "leave-reject-" + teamRow.row.id
                    iconName: "close"
                    iconColor: Theme.red
                    text: qsTr("Reject")
                    onClicked: rows.reject(teamRow.row.id)
                }
                HudIconButton {
                    objectName: "leave-approve-" + teamRow.row.id
                    iconName: "check"
                    iconColor: Theme.green
                    text: qsTr("Approve")
                    onClicked: rows.approve(teamRow.row.id)
                }
            }
        }
    }

    // Shows one leave sheet at a time; it lives as long as the sheet is open.
    Item {
        id: sheetHost
        function show(sheet) {
            const view = sheetComponent.createObject(root, { sheet: sheet })
            view.open()
        }
        Component {
            id: sheetComponent
            LeaveSheet {}
        }
    }
}
