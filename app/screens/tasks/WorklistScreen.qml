pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Worklist": the tasks the user may see, narrowed by filter chips. A tap opens the
// task; the list reloads when the task's screen closes reporting a change. Pull
// down to load again.
Page {
    id: page
    objectName: "worklist-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property WorklistScreenController controller: worklist

    WorklistScreenController {
        id: worklist
        onOpenRequested: id => page.openTask(id)
    }
    Component.onCompleted: worklist.start()

    // The task opens over the worklist and reports on closing whether it changed.
    function openTask(id) {
        const item = Navigator.open("task", { taskId: id })
        if (!item) {
            worklist.taskClosed(false)
            return
        }
        item.closed.connect(result => worklist.taskClosed(result))
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            HudIconButton {
                objectName: "wl-back"
                visible: page.stack !== null
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: {
                    if (page.stack.currentItem === page)
                        page.stack.pop()
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: page.stack !== null ? 0 : 16
                text: qsTr("Worklist")
                font: Theme.appBarTitle
                color: Theme.onSurface
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    HudBackground {
        anchors.fill: parent
    }

    BusyIndicator {
        objectName: "wl-progress"
        anchors.centerIn: parent
        visible: !worklist.loaded && worklist.error === ""
        running: visible
    }
    HudText {
        objectName: "wl-error"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, page.width - 48)
        visible: !worklist.loaded && worklist.error !== ""
        text: worklist.error
        color: Theme.onSurface
        font: Theme.bodyLarge
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Flickable {
        id: flick
        objectName: "wl-list"
        anchors.fill: parent
        visible: worklist.loaded
        contentHeight: column.implicitHeight + 36
        ScrollBar.vertical: ScrollBar {}
        // Pull to refresh.
        onDragEnded: if (contentY < -72) worklist.refresh()

        ColumnLayout {
            id: column
            width: Math.min(720, flick.width - 24)
            x: (flick.width - width) / 2
            y: 12
            spacing: 8

            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                visible: worklist.loading && worklist.loaded
                running: visible
            }
            Flickable {
                objectName: "wl-filters"
                Layout.fillWidth: true
                visible: worklist.chips.count > 0
                implicitHeight: chipRow.implicitHeight
                contentWidth: chipRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                Row {
                    id: chipRow
                    spacing: 8
                    Repeater {
                        model: worklist.chips
                        delegate: HudChip {
                            required property var row
                            objectName: row.objectName
                            text: row.label
                            checked: row.selected
                            onClicked: worklist.choose(row.key)
                        }
                    }
                }
            }
            EmptyState {
                objectName: "wl-empty"
                Layout.fillWidth: true
                visible: worklist.empty
                icon: "task_alt"
                text: qsTr("Nothing on the worklist.")
            }

            Column {
                id: cardsColumn
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: worklist.cards
                    delegate: ItemDelegate {
                        id: card
                        required property var row
                        width: cardsColumn.width
                        objectName: row.key
                        padding: 14
                        Accessible.name: row.title
                        Accessible.onPressAction: clicked()
                        onClicked: worklist.openTask(row.id)
                        background: Rectangle {
                            color: card.down ? Theme.alpha(Theme.primary, 0.08) : Theme.cardColor
                            radius: Theme.cardRadius
                            border.color: Theme.cardBorder
                            border.width: 1
                        }
                        contentItem: RowLayout {
                            spacing: 12
                            HudIcon {
                                objectName: card.row.key + "-flag"
                                Layout.alignment: Qt.AlignTop
                                name: "flag"
                                color: card.row.flagColor
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                HudText {
                                    Layout.fillWidth: true
                                    text: card.row.title
                                    color: Theme.onSurface
                                    font.pixelSize: 15
                                    font.weight: 600
                                    wrapMode: Text.WordWrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                }
                                HudText {
                                    Layout.fillWidth: true
                                    visible: text !== ""
                                    text: card.row.department
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                }
                                Flow {
                                    objectName: card.row.key + "-tags"
                                    Layout.fillWidth: true
                                    visible: card.row.tags.length > 0
                                    spacing: 6
                                    Repeater {
                                        model: card.row.tags
                                        delegate: WorklistTag {
                                            required property var modelData
                                            text: modelData.text
                                            tone: modelData.color
                                        }
                                    }
                                }
                            }
                            HudIcon {
                                name: "chevron_right"
                            }
                        }
                    }
                }
            }
        }
    }
}
