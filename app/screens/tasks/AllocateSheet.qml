pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Allocate": who does the task, by when, and a note. Save closes it with the
// choice; a drag down, a tap outside or back closes it with nothing.
BottomSheet {
    id: view
    objectName: "allocate-sheet"
    required property AllocateSheetController sheet

    // It may take the whole height; its bottom stays 16 above the on-screen keyboard.
    height: Math.min(implicitHeight, parent ? parent.height : implicitHeight)
    bottomPadding: 16 + Qt.inputMethod.keyboardRectangle.height

    onClosed: {
        view.sheet.cancel()
        destroy()
    }
    Connections {
        target: view.sheet
        function onFinished() { view.close() }
    }

    // The drag handle: pulling it down closes the sheet.
    Rectangle {
        objectName: "alloc-handle"
        parent: view.background
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        width: 36
        height: 4
        radius: 2
        color: Theme.alpha(Theme.onSurface, 0.4)
        DragHandler {
            target: null
            yAxis.enabled: true
            xAxis.enabled: false
            onActiveChanged: if (!active && centroid.scenePosition.y - centroid.scenePressPosition.y > 60) view.close()
        }
    }

    Flickable {
        anchors.fill: parent
        implicitHeight: column.implicitHeight
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 12

            HudText {
                text: qsTr("Allocate")
                color: Theme.onSurface
                font: Theme.titleLarge
                Accessible.role: Accessible.Heading
            }

            HudText {
                text: qsTr("Who does it")
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            HudComboBox {
                id: person
                objectName: "alloc-person"
                Layout.fillWidth: true
                model: view.sheet.people
                textRole: "label"
                valueRole: "value"
                currentIndex: view.sheet.personIndex
                Accessible.name: qsTr("Who does it")
                onActivated: index => view.sheet.choosePersonAt(index)
            }

            HudText {
                text: qsTr("Due")
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                HudChip {
                    objectName: "alloc-due-none"
                    text: qsTr("No due date")
                    checked: view.sheet.noDue
                    onClicked: view.sheet.clearDue()
                }
                Repeater {
                    model: view.sheet.quickDue
                    delegate: HudChip {
                        required property var row
                        objectName: row.key
                        text: row.label
                        checked: row.selected
                        onClicked: view.sheet.dueIn(row.days)
                    }
                }
                HudChip {
                    objectName: "alloc-due-pick"
                    iconName: "calendar_today"
                    text: view.sheet.dateChipText
                    checked: !view.sheet.noDue
                    onClicked: view.sheet.pickDate()
                }
            }

            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(Math.max(note.implicitHeight, 48), 3 * noteMetrics.lineSpacing + 28)
                TextArea {
                    id: note
                    objectName: "alloc-note"
                    placeholderText: qsTr("Note (optional)")
                    placeholderTextColor: Theme.onSurfaceVariant
                    color: Theme.onSurface
                    wrapMode: TextArea.Wrap
                    selectByMouse: true
                    inputMethodHints: Qt.ImhMultiLine
                    Accessible.name: placeholderText
                    onTextChanged: view.sheet.note = text
                    background: Rectangle {
                        radius: Theme.fieldRadius
                        color: Theme.fieldFill
                        border.width: note.activeFocus ? 1.6 : 1
                        border.color: note.activeFocus ? Theme.primary : Theme.outline
                    }
                }
                FontMetrics {
                    id: noteMetrics
                    font: note.font
                }
            }

            HudButton {
                id: save
                objectName: "alloc-save"
                Layout.fillWidth: true
                text: view.sheet.saveLabel
                onClicked: view.sheet.save()
                contentItem: RowLayout {
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    HudIcon {
                        name: "check"
                        size: 18
                        color: Theme.onPrimary
                    }
                    HudText {
                        text: save.text
                        font: save.font
                        color: Theme.onPrimary
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
}
