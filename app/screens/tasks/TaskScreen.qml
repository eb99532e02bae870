pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// One task of the worklist: the task card, its banner, the stages with who has it
// and by when, the history and how work flows; the actions the task allows sit in
// the bar at the bottom and in the app bar's menu. Back closes it with `changed`.
Page {
    id: page
    objectName: "task-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    property alias taskId: task.taskId
    readonly property TaskScreenController controller: task
    // The screen closed: true when an action succeeded during the visit.
    signal closed(bool result)

    TaskScreenController {
        id: task
        onCloseRequested: result => page.finish(result)
        onAllocateOpened: sheet => allocateSheet.createObject(page, { sheet: sheet }).open()
    }
    Component.onCompleted: {
        task.start()
        forceActiveFocus()
    }
    Keys.onBackPressed: task.back()
    Keys.onEscapePressed: task.back()

    function finish(result) {
        page.closed(result)
        if (page.stack && page.stack.currentItem === page)
            page.stack.pop()
    }

    Component {
        id: allocateSheet
        AllocateSheet {}
    }

    // A chip of the task card: text in its colour on a tinted, fully rounded box.
    component TaskChip: Rectangle {
        id: taskChip
        property string text
        property color tone: Theme.blue
        implicitWidth: chipText.implicitWidth + 20
        implicitHeight: chipText.implicitHeight + 8
        radius: height / 2
        color: Theme.alpha(tone, 0.15)
        border.color: Theme.alpha(tone, 0.5)
        border.width: 1
        HudText {
            id: chipText
            anchors.centerIn: parent
            text: taskChip.text
            color: taskChip.tone
            font.pixelSize: 12
            font.weight: 600
        }
    }

    // A button of the action bar: an icon before its label.
    component ActionButton: Button {
        id: actionButton
        property string iconName
        property bool filledStyle: false
        property color fill: Theme.primary
        property color ink: filledStyle ? Theme.onPrimary : Theme.primary
        leftPadding: 16
        rightPadding: 16
        topPadding: 10
        bottomPadding: 10
        font: filledStyle ? Theme.buttonLabel : Theme.outlinedButtonLabel
        Accessible.name: text
        Accessible.onPressAction: if (enabled) clicked()
        contentItem: RowLayout {
            spacing: 8
            opacity: actionButton.enabled ? 1 : 0.45
            HudIcon {
                name: actionButton.iconName
                size: 18
                color: actionButton.ink
            }
            HudText {
                text: actionButton.text
                font: actionButton.font
                color: actionButton.ink
                elide: Text.ElideRight
            }
        }
        background: Rectangle {
            implicitHeight: 40
            radius: Theme.buttonRadius
            color: actionButton.filledStyle
                   ? (actionButton.enabled ? actionButton.fill : Theme.alpha(Theme.onSurface, 0.12))
                   : (actionButton.down ? Theme.alpha(Theme.primary, 0.12) : "transparent")
            border.width: actionButton.filledStyle ? 0 : 1
            border.color: Theme.outlinedButtonBorder
        }
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            HudIconButton {
                objectName: "task-back"
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: task.back()
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Task")
                font: Theme.appBarTitle
                color: Theme.onSurface
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            HudIconButton {
                objectName: "task-menu"
                visible: task.menu.length > 0
                iconName: "more_vert"
                iconColor: Theme.onSurface
                text: qsTr("More")
                onClicked: taskMenu.popup(this, 0, height)
                Menu {
                    id: taskMenu
                    objectName: "task-menu-list"
                    font.capitalization: Font.MixedCase
                    Instantiator {
                        model: task.menu
                        delegate: MenuItem {
                            id: menuItem
                            required property var modelData
                            objectName: "task-menu-" + modelData.action
                            text: modelData.label
                            contentItem: Text {
                                textFormat: Text.PlainText
                                text: menuItem.text
                                font: menuItem.font
                                color: Theme.onSurface
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                            }
                            onTriggered: task.act(modelData.action)
                        }
                        onObjectAdded: (index, object) => taskMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => taskMenu.removeItem(object)
                    }
                }
            }
        }
    }

    HudBackground {
        anchors.fill: parent
    }

    BusyIndicator {
        objectName: "task-progress"
        anchors.centerIn: parent
        visible: !task.loaded && task.error === ""
        running: visible
    }
    HudText {
        objectName: "task-error"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, page.width - 48)
        visible: !task.loaded && task.error !== ""
        text: task.error
        color: Theme.onSurface
        font: Theme.bodyLarge
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Flickable {
        id: flick
        objectName: "task-list"
        anchors.fill: parent
        visible: task.loaded
        contentHeight: column.implicitHeight + 48
        ScrollBar.vertical: ScrollBar {}
        // Pull to refresh.
        onDragEnded: if (contentY < -72) task.refresh()

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            y: 4
            width: 32
            height: 32
            visible: task.loading && task.loaded
            running: visible
        }

        ColumnLayout {
            id: column
            width: Math.min(720, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 12

            HudCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        HudIcon {
                            objectName: "task-flag"
                            Layout.alignment: Qt.AlignTop
                            name: "flag"
                            color: task.flagColor
                        }
                        TextEdit {
                            textFormat: TextEdit.PlainText
                            objectName: "task-title"
                            Layout.fillWidth: true
                            text: task.title
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            color: Theme.onSurface
                            font.pixelSize: 18
                            font.weight: 700
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: task.chips
                            delegate: TaskChip {
                                required property var row
                                text: row.text
                                tone: row.color
                            }
                        }
                    }
                    TextEdit {
                        textFormat: TextEdit.PlainText
                        objectName: "task-detail"
                        Layout.fillWidth: true
                        visible: task.detail !== ""
                        text: task.detail
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        color: Theme.onSurface
                        font: Theme.bodyMedium
                    }
                    Button {
                        id: webButton
                        objectName: "task-open-web"
                        visible: task.hasUrl
                        flat: true
                        text: qsTr("Open on the website to do it")
                        Accessible.name: text
                        Accessible.onPressAction: clicked()
                        onClicked: task.openWeb()
                        contentItem: RowLayout {
                            spacing: 6
                            HudIcon {
                                name: "open_in_new"
                                size: 18
                                color: Theme.primary
                            }
                            HudText {
                                text: webButton.text
                                font: Theme.outlinedButtonLabel
                                color: Theme.primary
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "task-banner"
                Layout.fillWidth: true
                visible: task.bannerText !== ""
                implicitHeight: bannerRow.implicitHeight + 28
                radius: Theme.cardRadius
                color: Theme.alpha(task.bannerColor, 0.12)
                RowLayout {
                    id: bannerRow
                    anchors.fill: parent
                    anchors.margins: 14
                    spacing: 10
                    HudIcon {
                        name: task.bannerIcon
                        color: task.bannerColor
                    }
                    HudText {
                        objectName: "task-banner-text"
                        Layout.fillWidth: true
                        text: task.bannerText
                        color: Theme.onSurface
                        font.weight: 600
                        wrapMode: Text.WordWrap
                    }
                }
            }

            HudCard {
                Layout.fillWidth: true
                ColumnLayout {
                    width: parent.width
                    spacing: 10
                    TaskStepper {
                        Layout.fillWidth: true
                        stage: task.stage
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: 1
                        color: Theme.outlineVariant
                    }
                    Column {
                        id: infoColumn
                        Layout.fillWidth: true
                        spacing: 10
                        Repeater {
                            model: task.infoRows
                            delegate: RowLayout {
                                id: infoRow
                                required property var row
                                readonly property bool tinted: row.color.a > 0
                                width: infoColumn.width
                                objectName: row.key
                                spacing: 10
                                HudIcon {
                                    name: infoRow.row.icon
                                    size: 18
                                    color: infoRow.tinted ? infoRow.row.color : Theme.onSurfaceVariant
                                }
                                HudText {
                                    Layout.preferredWidth: 110
                                    text: infoRow.row.label
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 12
                                    elide: Text.ElideRight
                                }
                                HudText {
                                    objectName: infoRow.row.key + "-value"
                                    Layout.fillWidth: true
                                    text: infoRow.row.value
                                    color: infoRow.tinted ? infoRow.row.color : Theme.onSurface
                                    font.weight: 600
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                }
            }

            HudText {
                Layout.topMargin: 4
                text: qsTr("History")
                color: Theme.onSurface
                font.pixelSize: 16
                font.bold: true
                Accessible.role: Accessible.Heading
            }
            HudText {
                objectName: "task-history-empty"
                visible: task.history.count === 0
                text: qsTr("Nothing done on it yet.")
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
            Column {
                id: historyColumn
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: task.history
                    delegate: HudCard {
                        id: entry
                        required property var row
                        required property int index
                        width: historyColumn.width
                        objectName: "task-history-" + index
                        padding: 12
                        RowLayout {
                            width: parent.width
                            spacing: 12
                            HudIcon {
                                Layout.alignment: Qt.AlignTop
                                name: entry.row.icon
                                color: entry.row.color
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                HudText {
                                    Layout.fillWidth: true
                                    text: entry.row.head
                                    color: Theme.onSurface
                                    font.weight: 600
                                    wrapMode: Text.WordWrap
                                }
                                HudText {
                                    Layout.fillWidth: true
                                    text: entry.row.sub
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 12
                                    wrapMode: Text.WordWrap
                                }
                            }
                        }
                    }
                }
            }

            TaskHowItWorks {
                Layout.fillWidth: true
                Layout.topMargin: 8
            }
        }
    }

    footer: ToolBar {
        visible: task.loaded && task.barShown
        implicitHeight: visible ? bar.implicitHeight + 20 : 0
        Flow {
            id: bar
            objectName: "task-actions"
            // One row keeps to the end; rows that wrap fill the width.
            readonly property real natural: {
                let w = 0
                for (let i = 0; i < buttons.count; ++i)
                    w += buttons.itemAt(i).implicitWidth + (i > 0 ? spacing : 0)
                return w
            }
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(natural, parent.width - 24)
            spacing: 8
            Repeater {
                id: buttons
                model: task.actions
                delegate: ActionButton {
                    required property var row
                    objectName: row.key
                    text: row.label
                    iconName: row.icon
                    filledStyle: row.filled
                    fill: row.color.a > 0 ? row.color : Theme.primary
                    ink: row.textColor.a > 0 ? row.textColor
                         : row.filled ? Theme.onPrimary : Theme.primary
                    enabled: !task.busy
                    onClicked: task.act(row.action)
                }
            }
        }
    }
}
