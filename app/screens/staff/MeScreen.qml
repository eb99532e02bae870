pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The "me" tab: profile, check-in and check-out, attendance, notices, work links,
// the website's business tools and the settings. Pull down to load again.
//
// Pieces of other areas, loaded when the app has them: "LeaveRows.qml" (under
// "Leave") and "PayslipRows.qml" (under "Payslips"), each given `screen` (this tab's
// controller). Pages the controller asks for through openScreen() go on the app's
// navigation stack, with `stack` set when they have that property.
Item {
    id: page
    objectName: "me-screen"

    readonly property alias controller: me

    MeScreenController {
        id: me
        onAskSignOut: (title, text) => signOutDialog.ask(title, text)
        onOpenScreen: (file, properties) => page.push(file, properties)
    }
    Component.onCompleted: me.reload()

    // Pushes a page over the home on the app's navigation stack; tells the controller
    // when it has gone again.
    function push(file, properties) {
        let stack = page.parent
        while (stack && stack.objectName !== "nav-stack")
            stack = stack.parent
        if (!stack)
            return
        const depth = stack.depth
        const item = stack.push(Qt.resolvedUrl(file), properties)
        if (!item)
            return
        if (item.stack !== undefined)
            item.stack = stack
        const closed = function() {
            if (stack.depth > depth)
                return
            stack.depthChanged.disconnect(closed)
            me.otherClosed(file)
        }
        stack.depthChanged.connect(closed)
    }

    // A list tile: leading icon, title, optional subtitle, trailing content.
    component Tile: ItemDelegate {
        id: tile
        property string iconName
        property color iconColor: Theme.onSurfaceVariant
        property string title
        property string subtitle
        property bool dense: false
        property bool busyIcon: false
        default property alias trailing: trailingRow.data
        Layout.fillWidth: true
        implicitHeight: row.implicitHeight + (dense ? 12 : 20)
        Accessible.name: title
        Accessible.onPressAction: if (enabled) clicked()
        contentItem: Item {}

        // Anchors and positioners, not layouts: a wrapped subtitle changes its height with its width, and a
        // top-level layout around it re-lays itself while it lays out (Qt 6.4 warns and gives up on it).
        Item {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            implicitHeight: Math.max(iconBox.height, texts.implicitHeight, trailingRow.implicitHeight)
            height: implicitHeight
            Item {
                id: iconBox
                width: 24
                height: 24
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                HudIcon {
                    anchors.centerIn: parent
                    visible: !tile.busyIcon
                    name: tile.iconName
                    color: tile.iconColor
                }
                BusyIndicator {
                    anchors.fill: parent
                    visible: tile.busyIcon
                    running: tile.busyIcon
                    padding: 0
                }
            }
            Column {
                id: texts
                anchors.left: iconBox.right
                anchors.right: trailingRow.left
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                HudText {
                    width: texts.width
                    text: tile.title
                    color: Theme.onSurface
                    font: Theme.bodyLarge
                    opacity: tile.enabled ? 1 : 0.5
                    elide: Text.ElideRight
                }
                HudText {
                    width: texts.width
                    visible: tile.subtitle !== ""
                    text: tile.subtitle
                    color: Theme.onSurfaceVariant
                    font: Theme.bodyMedium
                    wrapMode: Text.WordWrap
                }
            }
            Row {
                id: trailingRow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
            }
        }
    }

    component Heading: HudText {
        Layout.fillWidth: true
        Layout.topMargin: 8
        color: Theme.onSurface
        font: Theme.titleMedium
        Accessible.role: Accessible.Heading
    }

    component Count: ColumnLayout {
        id: count
        property string value
        property string label
        property color tone
        Layout.fillWidth: true
        spacing: 2
        HudText {
            Layout.alignment: Qt.AlignHCenter
            text: count.value
            color: count.tone
            font.pixelSize: 22
            font.weight: 800
        }
        HudText {
            Layout.alignment: Qt.AlignHCenter
            text: count.label
            color: Theme.onSurfaceVariant
            font: Theme.bodyMedium
        }
    }

    HudBackground {
        anchors.fill: parent
    }

    Flickable {
        id: flick
        objectName: "me-list"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        ScrollBar.vertical: ScrollBar {}
        // Pull-to-refresh: let go after pulling the list down past its top.
        onDragEnded: if (contentY < -72) me.reload()

        HudIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            y: -flick.contentY - 40
            visible: flick.contentY < -8
            name: "refresh"
            color: flick.contentY < -72 ? Theme.accent : Theme.onSurfaceVariant
        }

        ColumnLayout {
            id: column
            width: Math.min(720, page.width - 24)
            x: (page.width - width) / 2
            y: 12
            spacing: 10

            // Who is signed in.
            HudCard {
                Layout.fillWidth: true
                RowLayout {
                    width: parent.width
                    spacing: 16
                    HudIcon {
                        name: "storefront"
                        size: 32
                        color: Theme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        HudText {
                            objectName: "me-name"
                            Layout.fillWidth: true
                            text: me.profileTitle
                            color: Theme.onSurface
                            font: Theme.titleMedium
                            elide: Text.ElideRight
                        }
                        HudText {
                            objectName: "me-role"
                            Layout.fillWidth: true
                            text: me.profileSubtitle
                            color: Theme.onSurfaceVariant
                            font: Theme.bodyMedium
                            elide: Text.ElideRight
                        }
                    }
                }
            }

            HudText {
                objectName: "me-error"
                Layout.fillWidth: true
                visible: me.error !== ""
                text: me.error
                color: Theme.amber
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }

            // The day's check-in and check-out.
            HudPanel {
                objectName: "me-check-panel"
                Layout.fillWidth: true
                visible: me.loaded
                RowLayout {
                    width: parent.width
                    spacing: 14
                    HudIcon {
                        objectName: "me-check-icon"
                        name: me.checkIcon
                        size: 34
                        color: Theme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        HudText {
                            objectName: "me-today"
                            Layout.fillWidth: true
                            text: me.todayText
                            color: Theme.onSurface
                            font: Theme.titleMedium
                            wrapMode: Text.WordWrap
                        }
                        HudText {
                            objectName: "me-month"
                            Layout.fillWidth: true
                            text: me.monthText
                            color: Theme.onSurfaceVariant
                            font.pixelSize: 12
                            wrapMode: Text.WordWrap
                        }
                    }
                    HudButton {
                        objectName: "me-check"
                        visible: me.checkText !== ""
                        text: me.checkText
                        enabled: !me.busy
                        onClicked: me.tapCheck()
                    }
                }
            }

            // The employee record: attendance, leave and payslips.
            Heading {
                visible: me.hasEmployee
                text: qsTr("My attendance this month")
            }
            HudCard {
                objectName: "me-attendance"
                Layout.fillWidth: true
                visible: me.hasEmployee
                RowLayout {
                    width: parent.width
                    Count { value: me.present; label: qsTr("Present"); tone: Theme.green }
                    Count { value: me.half; label: qsTr("Half day"); tone: Theme.amber }
                    Count { value: me.absent; label: qsTr("Absent"); tone: Theme.red }
                }
            }
            Heading {
                visible: me.hasEmployee
                text: qsTr("Leave")
            }
            Loader {
                objectName: "me-leave-hook"
                Layout.fillWidth: true
                active: me.hasEmployee
                visible: active
                Component.onCompleted: {
                    const file = me.moduleFile("LeaveRows.qml")
                    if (file !== "")
                        setSource(file, { screen: me })
                }
            }
            Heading {
                visible: me.hasEmployee && me.hasPayslips
                text: qsTr("Payslips")
            }
            Loader {
                objectName: "me-payslip-hook"
                Layout.fillWidth: true
                active: me.hasEmployee && me.hasPayslips
                visible: active
                Component.onCompleted: {
                    const file = me.moduleFile("PayslipRows.qml")
                    if (file !== "")
                        setSource(file, { screen: me })
                }
            }

            // Notices from the business.
            Heading {
                visible: me.notices.length > 0
                text: qsTr("Notices")
            }
            Column {
                id: noticesColumn
                Layout.fillWidth: true
                spacing: 10
                RowsModel {
                    id: noticesRows
                    values: me.notices
                }
                Repeater {
                    model: noticesRows
                    delegate: HudCard {
                        id: notice
                        required property var row
                        required property int index
                        property bool expanded: false
                        width: noticesColumn.width
                        objectName: "notice-" + index
                        padding: 0
                        ColumnLayout {
                            width: parent.width
                            spacing: 0
                            Tile {
                                objectName: "notice-head-" + notice.index
                                iconName: "campaign"
                                iconColor: notice.row.urgent ? Theme.red : Theme.blue
                                title: notice.row.title
                                onClicked: notice.expanded = !notice.expanded
                                HudIcon {
                                    name: notice.expanded ? "expand_less" : "expand_more"
                                }
                            }
                            HudText {
                                objectName: "notice-content-" + notice.index
                                Layout.fillWidth: true
                                Layout.leftMargin: 16
                                Layout.rightMargin: 16
                                Layout.bottomMargin: 12
                                visible: notice.expanded
                                text: notice.row.content
                                horizontalAlignment: Text.AlignLeft
                                color: Theme.onSurface
                                font: Theme.bodyMedium
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }

            // Work.
            Heading {
                visible: me.showWork
                text: qsTr("Work")
            }
            HudCard {
                Layout.fillWidth: true
                visible: me.showWork
                padding: 0
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Tile {
                        objectName: "me-worklist"
                        visible: me.canWorklist
                        iconName: "checklist"
                        iconColor: Theme.accent
                        title: qsTr("Worklist")
                        onClicked: me.openWorklist()
                        HudBadge {
                            objectName: "me-worklist-badge"
                            visible: me.worklistCount !== 0
                            text: me.worklistCount
                            tone: Theme.accent
                        }
                        HudIcon { name: "chevron_right" }
                    }
                    Tile {
                        objectName: "me-held"
                        visible: me.canHeld
                        iconName: "mark_email_unread"
                        iconColor: Theme.amber
                        title: qsTr("Messages waiting for approval")
                        onClicked: me.openHeld()
                        HudIcon { name: "chevron_right" }
                    }
                }
            }

            // The website's business tools.
            Heading {
                visible: me.tools.length > 0
                text: qsTr("Business tools on the website")
            }
            HudCard {
                id: toolsCard
                Layout.fillWidth: true
                visible: me.tools.length > 0
                padding: 0
                Column {
                    id: toolsColumn
                    width: toolsCard.availableWidth
                    RowsModel {
                        id: toolsRows
                        keyField: "key"
                        values: me.tools
                    }
                    Repeater {
                        model: toolsRows
                        delegate: Tile {
                            id: tool
                            required property var row
                            width: toolsColumn.width
                            objectName: row.key
                            dense: true
                            iconName: row.icon
                            iconColor: Theme.blue
                            title: row.label
                            onClicked: me.openTool(tool.row.path)
                            HudIcon {
                                name: "open_in_new"
                                size: 18
                            }
                        }
                    }
                }
            }
            HudText {
                Layout.fillWidth: true
                visible: me.tools.length > 0
                text: qsTr("Opens in the browser, already signed in (a one-time link that works for one minute).")
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }

            // Settings.
            Heading {
                text: qsTr("Settings")
            }
            HudCard {
                Layout.fillWidth: true
                padding: 0
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Tile {
                        objectName: "me-printer"
                        visible: me.canPrinter
                        iconName: "print"
                        title: qsTr("Receipt printer")
                        onClicked: me.openPrinter()
                        HudIcon { name: "chevron_right" }
                    }
                    Tile {
                        objectName: "more-refresh"
                        visible: me.canRefresh
                        enabled: !me.refreshing
                        busyIcon: me.refreshing
                        iconName: "sync"
                        title: qsTr("Refresh products and prices")
                        subtitle: me.refreshSubtitle
                        onClicked: me.tapRefresh()
                    }
                    Tile {
                        objectName: "me-language-tile"
                        iconName: "translate"
                        title: qsTr("Language")
                        onClicked: language.popup.open()
                        HudComboBox {
                            id: language
                            objectName: "me-language"
                            flat: true
                            model: I18n.languages
                            textRole: "name"
                            valueRole: "code"
                            currentIndex: me.languageIndex
                            onActivated: index => me.chooseLanguage(index)
                        }
                    }
                    Tile {
                        objectName: "more-signout"
                        iconName: "logout"
                        iconColor: Theme.red
                        title: qsTr("Sign out")
                        subtitle: me.signOutSubtitle
                        onClicked: me.tapSignOut()
                    }
                }
            }

            HudText {
                Layout.fillWidth: true
                Layout.topMargin: 12
                text: qsTr("Bills from this app go to the same records as the website's till: stock, batches, credit and loyalty are counted the same way.")
                horizontalAlignment: Text.AlignHCenter
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
        }
    }

    HudDialog {
        id: signOutDialog
        objectName: "signout-dialog"
        property string text
        property bool answered: false
        function ask(title, text) {
            signOutDialog.title = title
            signOutDialog.text = text
            answered = false
            open()
        }
        function answer(yes) {
            if (answered)
                return
            answered = true
            me.signOutAnswered(yes)
            close()
        }
        // Closing it any other way answers no.
        onClosed: answer(false)

        HudText {
            objectName: "signout-text"
            width: signOutDialog.availableWidth
            visible: signOutDialog.text !== ""
            text: signOutDialog.text
            color: Theme.onSurface
            font: Theme.bodyMedium
            wrapMode: Text.WordWrap
        }
        actions: [
            HudButton {
                objectName: "signout-cancel"
                kind: "text"
                text: qsTr("Cancel")
                onClicked: signOutDialog.answer(false)
            },
            HudButton {
                objectName: "signout-confirm"
                text: qsTr("Sign out")
                onClicked: signOutDialog.answer(true)
            }
        ]
    }
}
