pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "How work flows here": a card that opens to the five steps of the task flow.
HudCard {
    id: card
    objectName: "task-how"
    property bool expanded: false
    padding: 0

    ColumnLayout {
        width: card.availableWidth
        spacing: 0

        ItemDelegate {
            id: head
            objectName: "task-how-toggle"
            Layout.fillWidth: true
            text: qsTr("How work flows here")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: card.expanded = !card.expanded
            contentItem: RowLayout {
                spacing: 12
                HudIcon {
                    name: "help_outline"
                    color: Theme.blue
                }
                HudText {
                    Layout.fillWidth: true
                    text: head.text
                    color: Theme.onSurface
                    font.weight: 600
                    elide: Text.ElideRight
                }
                HudIcon {
                    name: card.expanded ? "expand_less" : "expand_more"
                }
            }
        }

        ColumnLayout {
            objectName: "task-how-lines"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 16
            visible: card.expanded
            spacing: 10
            // Fixed lines, in a column of their own rather than straight in the layout.
            Column {
                id: howLines
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: [
                        qsTr("Raised — an agent (or the Chairman) puts a task on a department’s list."),
                        qsTr("Allocated — the owner, a manager or that department’s executive gives it to one person, with a due date."),
                        qsTr("Working — that person does it and adds updates; the website page to do it opens from here."),
                        qsTr("Reported — the person reports it done; it now waits for sign-off."),
                        qsTr("Closed — the executive (or the owner, for owner sign-off tasks) closes it when satisfied, or sends it back with what still needs doing.")
                    ]
                    delegate: RowLayout {
                        id: line
                        required property string modelData
                        required property int index
                        width: howLines.width
                        spacing: 10
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 20
                            implicitHeight: 20
                            radius: 10
                            color: Theme.alpha(Theme.blue, 0.2)
                            HudText {
                                anchors.centerIn: parent
                                text: line.index + 1
                                font.pixelSize: 11
                                font.weight: 700
                                color: Theme.blue
                            }
                        }
                        HudText {
                            Layout.fillWidth: true
                            text: line.modelData
                            color: Theme.onSurface
                            font: Theme.bodyMedium
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
    }
}
