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

    Repeater {
        model: rows.leaves
        delegate: Row {
            id: ownRow
            required property var modelData
            objectName: "leave-" + modelData.id
            title: modelData.title
            subtitle: modelData.subtitle
            Button {
                objectName: "leave-cancel-" + ownRow.modelData.id
                visible: ownRow.modelData.pending
                flat: true
                text: qsTr("Cancel")
                onClicked: rows.cancel(ownRow.modelData.id)
            }
        }
    }
    Button {
        objectName: "me-leave"
        icon.name: "event_available"
        text: qsTr("Apply for leave")
        onClicked: rows.tapApply()
    }
    HudText {
        Layout.fillWidth: true
        Layout.topMargin: 8
        visible: rows.team.length > 0
        text: qsTr("My team's leave waiting")
        color: Theme.onSurface
        font: Theme.titleMedium
        Accessible.role: Accessible.Heading
    }
    Repeater {
        model: rows.team
        delegate: Row {
            id: teamRow
            required property var modelData
            objectName: "team-leave-" + modelData.id
            title: modelData.title
            subtitle: modelData.subtitle
            HudIconButton {
                objectName: "leave-reject-" + teamRow.modelData.id
                iconName: "close"
                iconColor: Theme.red
                text: qsTr("Reject")
                onClicked: rows.reject(teamRow.modelData.id)
            }
            HudIconButton {
                objectName: "leave-approve-" + teamRow.modelData.id
                iconName: "check"
                iconColor: Theme.green
                text: qsTr("Approve")
                onClicked: rows.approve(teamRow.modelData.id)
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
