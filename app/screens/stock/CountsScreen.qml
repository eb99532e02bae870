pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Count stock": the store's stock counts; a new count, or one count opened.
Page {
    id: page
    objectName: "counts-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null

    readonly property CountsScreenController controller: ctl

    CountsScreenController {
        id: ctl
        onOpenCount: id => page.openCount(id)
    }
    Component.onCompleted: ctl.open()

    // The count screen goes over this list; the list loads again when it closes.
    function openCount(id) {
        if (!Navigator.open("count", { countId: id }, ctl.countClosed))
            ctl.countClosed()
    }

    header: StockPageBar {
        title: qsTr("Count stock")
        canGoBack: page.stack !== null
        onBack: page.stack.pop()
    }

    HudBackground {
        anchors.fill: parent
    }

    BusyIndicator {
        objectName: "counts-progress"
        anchors.centerIn: parent
        visible: !ctl.loaded && ctl.error === ""
        running: visible
    }
    HudText {
        objectName: "counts-error"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: ctl.error !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: ctl.error
        color: Theme.onSurface
        font: Theme.bodyMedium
    }

    BusyIndicator {
        objectName: "counts-refreshing"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        z: 1
        visible: ctl.refreshing
        running: visible
        implicitHeight: 32
        implicitWidth: 32
    }
    HudText {
        objectName: "counts-empty"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 48
        visible: ctl.loaded && ctl.counts.count === 0
        text: qsTr("No counts yet.")
        color: Theme.onSurfaceVariant
        font: Theme.bodyMedium
    }

    ListView {
        id: list
        objectName: "counts-list"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        topMargin: 12
        bottomMargin: 88
        visible: ctl.loaded
        spacing: 8
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        model: ctl.counts
        // Pull to refresh.
        onDragEnded: if (list.verticalOvershoot < -72 && !ctl.refreshing) ctl.refresh()

        delegate: ItemDelegate {
            id: card
            required property var row
            required property int index
            objectName: "count-row-" + card.row.id
            width: list.width
            padding: 12
            Accessible.name: card.row.title
            onClicked: ctl.openRow(card.index)
            background: Rectangle {
                radius: Theme.cardRadius
                color: Theme.cardColor
                border.color: Theme.cardBorder
            }
            contentItem: RowLayout {
                spacing: 12
                HudIcon {
                    name: card.row.applied ? "check_circle" : "checklist"
                    color: card.row.applied ? Theme.green : Theme.accent
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    HudText {
                        Layout.fillWidth: true
                        text: card.row.title
                        color: Theme.onSurface
                        font: Theme.bodyLarge
                        elide: Text.ElideRight
                    }
                    HudText {
                        Layout.fillWidth: true
                        text: card.row.subtitle
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                        wrapMode: Text.WordWrap
                    }
                }
                HudIcon {
                    name: "chevron_right"
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    HudButton {
        id: newCount
        objectName: "count-new"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        enabled: !ctl.busy
        text: qsTr("New count")
        onClicked: ctl.startNew()
        contentItem: RowLayout {
            spacing: 8
            HudIcon {
                name: "add"
                size: 20
                color: Theme.onPrimary
                opacity: newCount.enabled ? 1 : 0.45
            }
            HudText {
                text: newCount.text
                font: newCount.font
                color: Theme.onPrimary
                opacity: newCount.enabled ? 1 : 0.45
            }
        }
    }
}
