import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The home of a signed-in user: app bar with the store's name and the
// waiting-bills button, one page per tab, bottom navigation.
Page {
    id: root
    objectName: "home-shell"

    HomeShellController {
        id: shell
        view: root
    }

    header: ToolBar {
        implicitHeight: 56
        background: Rectangle {
            color: Theme.barBackground
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.appBarBorder
            }
        }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 0

            HudIcon {
                name: "storefront"
                color: Theme.accent
            }
            Item { implicitWidth: 8 }
            Plate {
                Layout.fillWidth: true
                Layout.fillHeight: true
                slug: App.session ? String(App.session.business.slug ?? "") : ""
                name: shell.title
            }

            HudIconButton {
                id: waitingButton
                objectName: "waiting-badge"
                visible: shell.waiting > 0
                iconName: shell.sending ? "sync" : "cloud_upload"
                iconColor: Theme.amber
                text: qsTr("Bills waiting to be sent")
                onClicked: shell.tapWaiting()

                HudBadge {
                    objectName: "waiting-count"
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.rightMargin: -2
                    implicitHeight: 18
                    tone: Theme.amber
                    text: shell.waiting
                }
            }

            ZuliAppsButton {}
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Every page is built at once and keeps its state while another tab shows; only
        // the current one is visible. The pages stand in a plain item, not in a layout:
        // a layout re-arranging a page that comes back into view must not meet items
        // the page dropped while it was hidden.
        Item {
            id: pages
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                model: shell.tabs
                // A tab shows the page of its key. A page that declares
                // `signal tabRequested(string key)` can switch the home to a tab.
                Loader {
                    id: tabPage
                    required property string modelData
                    required property int index
                    width: pages.width
                    height: pages.height
                    visible: tabPage.index === shell.index
                    sourceComponent: Navigator.page(tabPage.modelData)
                    onLoaded: {
                        const asks = tabPage.item["tabRequested"]
                        if (asks)
                            asks.connect(shell.onTab)
                    }
                }
            }
        }

        // Bottom navigation: one destination per tab.
        ToolBar {
            objectName: "home-nav"
            Layout.fillWidth: true
            implicitHeight: 68
            background: Rectangle {
                color: Theme.barBackground
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.appBarBorder
                }
            }

            Row {
                id: destinations
                anchors.fill: parent
                Repeater {
                    model: shell.tabs
                    AbstractButton {
                        id: destination
                        required property string modelData
                        required property int index
                        readonly property bool selected: shell.index === destination.index
                        readonly property string iconName: shell.icons[destination.index] ?? ""
                        readonly property int badge: modelData === "bills" ? shell.waiting : 0
                        objectName: "nav-" + modelData
                        width: destinations.width / Math.max(1, shell.tabs.length)
                        height: destinations.height
                        text: shell.labels[destination.index] ?? ""
                        Accessible.name: destination.text
                        Accessible.role: Accessible.PageTab
                        Accessible.onPressAction: destination.clicked()
                        onClicked: shell.index = destination.index

                        contentItem: Column {
                            spacing: 4
                            topPadding: 8
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 30
                                radius: 15
                                color: destination.selected ? Theme.navBarIndicator : "transparent"
                                HudIcon {
                                    anchors.centerIn: parent
                                    name: destination.iconName
                                    color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                                }
                                HudBadge {
                                    objectName: destination.modelData === "bills" ? "bills-badge" : ""
                                    visible: destination.badge > 0
                                    anchors.right: parent.right
                                    anchors.top: parent.top
                                    anchors.rightMargin: 4
                                    anchors.topMargin: -4
                                    implicitHeight: 18
                                    tone: Theme.amber
                                    text: destination.badge
                                }
                            }
                            HudText {
                                anchors.horizontalCenter: parent.horizontalCenter
                                // The tab's name already reads it.
                                Accessible.ignored: true
                                text: destination.text
                                font: Theme.labelMedium
                                color: destination.selected ? Theme.onSurface : Theme.onSurfaceVariant
                            }
                        }
                    }
                }
            }
        }
    }
}
