pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The stock tab: the ways into receiving, counting and expiry lots, and the stock
// jobs to do. The home shell shows it as the page of the tab "stock".
Item {
    id: page
    objectName: "stock-screen"

    readonly property StockScreenController controller: ctl

    StockScreenController {
        id: ctl
    }

    Component.onCompleted: if (page.visible) ctl.shown()
    onVisibleChanged: if (page.visible) ctl.shown()

    // A tile's page goes over the home; the jobs load again when it closes.
    function openTile(key) {
        Navigator.open(key, {}, ctl.screenClosed)
    }

    HudBackground {
        anchors.fill: parent
    }

    Flickable {
        id: flick
        objectName: "stock-list"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 28
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        // Pull to refresh.
        onDragEnded: if (flick.verticalOvershoot < -72 && !ctl.refreshing) ctl.refresh()

        ColumnLayout {
            id: column
            x: 12
            y: 12
            width: flick.width - 24
            spacing: 8

            BusyIndicator {
                objectName: "stock-refreshing"
                visible: ctl.refreshing
                running: visible
                Layout.alignment: Qt.AlignHCenter
                implicitHeight: 32
                implicitWidth: 32
            }

            Column {
                id: tilesColumn
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ctl.tiles
                    delegate: ItemDelegate {
                        id: tile
                        required property var row
                        width: tilesColumn.width
                        objectName: tile.row.key
                        padding: 14
                        Accessible.name: tile.row.title
                        onClicked: page.openTile(tile.row.page)
                        background: Rectangle {
                            radius: Theme.cardRadius
                            color: Theme.cardColor
                            border.color: Theme.cardBorder
                        }
                        contentItem: RowLayout {
                            spacing: 14
                            HudIcon {
                                name: tile.row.icon
                                size: 30
                                color: Theme.accent
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                HudText {
                                    Layout.fillWidth: true
                                    text: tile.row.title
                                    color: Theme.onSurface
                                    font.bold: true
                                    font.pixelSize: 16
                                    elide: Text.ElideRight
                                }
                                HudText {
                                    Layout.fillWidth: true
                                    text: tile.row.subtitle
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
            }

            RowLayout {
                Layout.topMargin: 12
                HudText {
                    text: qsTr("Jobs to do")
                    color: Theme.onSurface
                    font: Theme.titleMedium
                }
                HudBadge {
                    objectName: "jobs-count"
                    visible: ctl.loaded
                    text: ctl.jobCount
                }
            }

            BusyIndicator {
                objectName: "jobs-progress"
                visible: !ctl.loaded && ctl.error === ""
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            HudText {
                objectName: "jobs-error"
                visible: ctl.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: ctl.error
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            HudText {
                objectName: "jobs-empty"
                visible: ctl.loaded && ctl.jobCount === 0
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("No jobs waiting.")
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }

            Column {
                id: jobsColumn
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: ctl.jobs
                    delegate: Rectangle {
                        id: card
                        required property var row
                        required property int index
                        width: jobsColumn.width
                        implicitHeight: jobRow.implicitHeight + 24
                        radius: Theme.cardRadius
                        color: Theme.cardColor
                        border.color: Theme.cardBorder

                        RowLayout {
                            id: jobRow
                            anchors.fill: parent
                            anchors.margins: 12
                            spacing: 12
                            HudIcon {
                                name: card.row.icon
                                color: card.row.colour
                                size: 28
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                HudText {
                                    Layout.fillWidth: true
                                    text: card.row.product
                                    color: Theme.onSurface
                                    font.bold: true
                                    font.pixelSize: 15
                                    wrapMode: Text.WordWrap
                                }
                                HudText {
                                    Layout.fillWidth: true
                                    text: card.row.line
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 12
                                    wrapMode: Text.WordWrap
                                }
                                HudText {
                                    visible: card.row.moveLine !== ""
                                    Layout.fillWidth: true
                                    text: card.row.moveLine
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 12
                                    wrapMode: Text.WordWrap
                                }
                                HudText {
                                    visible: card.row.laterLine !== ""
                                    Layout.fillWidth: true
                                    text: card.row.laterLine
                                    color: Theme.amber
                                    font.pixelSize: 12
                                    wrapMode: Text.WordWrap
                                }
                            }
                            HudButton {
                                objectName: card.row.key
                                text: qsTr("Done")
                                enabled: !card.row.busy
                                onClicked: ctl.markDone(card.index)
                            }
                        }
                    }
                }
            }
        }
    }
}
