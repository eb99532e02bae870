import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The leave sheet: type, first and last day, reason, "Apply". Closing it any other
// way dismisses the request. `sheet` is its LeaveSheetController.
BottomSheet {
    id: view
    property var sheet: null
    objectName: "leave-sheet"
    bottomPadding: (Qt.inputMethod.visible ? Qt.inputMethod.keyboardRectangle.height : 0) + 16

    onClosed: {
        if (sheet && sheet.finished === false)
            sheet.dismiss()
        view.destroy()
    }

    ColumnLayout {
        width: view.availableWidth
        spacing: 12

        HudText {
            text: qsTr("Apply for leave")
            color: Theme.onSurface
            font: Theme.titleLarge
        }
        Label {
            text: qsTr("Type")
            color: Theme.onSurfaceVariant
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        HudComboBox {
            objectName: "leave-type"
            Layout.fillWidth: true
            model: view.sheet ? view.sheet.typeChoices : []
            textRole: "label"
            valueRole: "code"
            currentIndex: view.sheet ? view.sheet.typeIndex : -1
            onActivated: index => view.sheet.type = model[index].code
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ItemDelegate {
                objectName: "leave-from"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: view.sheet.tapFrom()
                contentItem: ColumnLayout {
                    HudText { text: qsTr("From"); color: Theme.onSurface; font: Theme.bodyLarge }
                    HudText { text: view.sheet ? view.sheet.fromText : ""; color: Theme.onSurfaceVariant; font: Theme.bodyMedium }
                }
            }
            ItemDelegate {
                objectName: "leave-to"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: view.sheet.tapTo()
                contentItem: ColumnLayout {
                    HudText { text: qsTr("To"); color: Theme.onSurface; font: Theme.bodyLarge }
                    HudText { text: view.sheet ? view.sheet.toText : ""; color: Theme.onSurfaceVariant; font: Theme.bodyMedium }
                }
            }
        }
        TextField {
            objectName: "leave-reason"
            Layout.fillWidth: true
            placeholderText: qsTr("Reason (optional)")
            Accessible.name: placeholderText
            text: view.sheet ? view.sheet.reason : ""
            onTextEdited: view.sheet.reason = text
        }
        HudButton {
            objectName: "leave-send"
            Layout.fillWidth: true
            text: qsTr("Apply")
            onClicked: {
                view.sheet.send()
                view.close()
            }
        }
    }
}
