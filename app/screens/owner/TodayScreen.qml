pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The owner's "Today" tab: the day's sales, how they were paid, what needs
// attention, the team, the week, best sellers and low stock. Pull down to reload.
Item {
    id: page
    objectName: "today-screen"
    readonly property alias controller: today
    // The home shell switches tabs on this.
    signal tabRequested(string key)

    TodayScreenController {
        id: today
        onTabRequested: key => page.tabRequested(key)
        onOpenScreen: key => Navigator.open(key, {}, () => today.screenClosed())
    }
    Component.onCompleted: today.reload()

    readonly property color orange: "#FB923C"
    function tone(name) {
        return name === "red" ? "#FF4D6D" : name === "blue" ? "#38BDF8" : "#FFB23F"
    }

    HudBackground {
        anchors.fill: parent
    }

    Flickable {
        objectName: "today-list"
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        // Pull to refresh.
        onDragEnded: if (verticalOvershoot < -72) today.reload()

        ColumnLayout {
            id: column
            width: Math.min(640, page.width - 32)
            x: (page.width - width) / 2
            y: 16
            spacing: 12

            BusyIndicator {
                objectName: "today-progress"
                visible: today.loading
                running: visible
                Layout.alignment: Qt.AlignHCenter
            }
            HudText {
                objectName: "today-error"
                visible: today.error !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: today.error
                color: Theme.onSurface
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }

            // Sales panel.
            HudPanel {
                visible: today.hasData
                Layout.fillWidth: true
                glow: 0.9
                implicitHeight: sales.implicitHeight + 32
                ColumnLayout {
                    id: sales
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 6
                    HudText {
                        text: qsTr("Today's sales")
                        color: Theme.onSurfaceVariant
                        font: Theme.labelMedium
                    }
                    GlowText {
                        objectName: "today-total"
                        text: today.totalText
                        color: page.orange
                        size: 34
                    }
                    HudText {
                        objectName: "today-bills"
                        text: today.billsLine
                        color: Theme.onSurface
                        font: Theme.bodyMedium
                    }
                    HudText {
                        objectName: "today-yesterday"
                        text: today.yesterdayLine
                        color: today.upOnYesterday ? "#2BF0A0" : "#FFB23F"
                        font: Theme.bodyMedium
                    }
                    HudText {
                        objectName: "today-refunds"
                        visible: today.refundsLine !== ""
                        text: today.refundsLine
                        color: "#38BDF8"
                        font: Theme.bodyMedium
                    }
                }
            }

            SectionCard {
                visible: today.hasData
                Layout.fillWidth: true
                title: qsTr("How it was paid")
                icon: "payments"
                ColumnLayout {
                    width: parent.width
                    spacing: 8
                    Column {
                        id: payColumn
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: today.payRows
                            RowLayout {
                                id: payRow
                                required property var row
                                width: payColumn.width
                                spacing: 8
                                HudText {
                                    Layout.preferredWidth: 110
                                    text: payRow.row.label
                                    color: Theme.onSurface
                                    font: Theme.bodyMedium
                                    elide: Text.ElideRight
                                }
                                ProgressRow {
                                    Layout.fillWidth: true
                                    implicitHeight: 8
                                    value: payRow.row.share
                                }
                                HudText {
                                    objectName: "today-pay-" + payRow.row.key
                                    Layout.preferredWidth: 90
                                    horizontalAlignment: Text.AlignRight
                                    text: payRow.row.amountText
                                    color: Theme.onSurface
                                    font: Theme.bodyMedium
                                }
                            }
                        }
                    }
                }
            }

            SectionCard {
                visible: today.hasData
                Layout.fillWidth: true
                title: qsTr("Needs attention")
                icon: "notification_important"
                ColumnLayout {
                    width: parent.width
                    spacing: 0
                    Column {
                        id: alertsColumn
                        Layout.fillWidth: true
                        spacing: 0
                        Repeater {
                            model: today.alerts
                            ItemDelegate {
                                id: alertRow
                                required property var row
                                width: alertsColumn.width
                                objectName: "today-alert-" + row.key
                                onClicked: today.openAlert(row.key)
                                contentItem: RowLayout {
                                    spacing: 12
                                    HudIcon {
                                        name: alertRow.row.icon
                                        color: alertRow.row.active ? page.tone(alertRow.row.tone) : Theme.alpha(Theme.onSurface, 0.38)
                                    }
                                    HudText {
                                        Layout.fillWidth: true
                                        text: alertRow.row.label
                                        color: Theme.onSurface
                                        font: Theme.bodyMedium
                                        elide: Text.ElideRight
                                    }
                                    HudText {
                                        objectName: "today-count-" + alertRow.row.key
                                        text: alertRow.row.count
                                        color: alertRow.row.active ? page.tone(alertRow.row.tone) : Theme.onSurface
                                        font.pixelSize: 15
                                        font.weight: 800
                                    }
                                }
                            }
                        }
                    }
                }
            }

            // The team card: one tap target that opens team attendance.
            SectionCard {
                id: teamCard
                objectName: "today-team"
                visible: today.hasData && today.hasTeam
                Layout.fillWidth: true
                title: today.teamCard.title ?? ""
                icon: "groups"
                ColumnLayout {
                    width: parent.width
                    spacing: 4
                    HudText {
                        text: today.teamCard.summary ?? ""
                        color: Theme.onSurface
                        font: Theme.bodyMedium
                    }
                    Column {
                        id: teamColumn
                        Layout.fillWidth: true
                        spacing: 4
                        Repeater {
                            model: today.teamLines
                            HudText {
                                required property string row
                                width: teamColumn.width
                                text: row
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                        }
                    }
                    HudText {
                        visible: text !== ""
                        text: today.teamCard.empty ?? ""
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    HudText {
                        Layout.alignment: Qt.AlignRight
                        text: today.teamCard.seeAll ?? ""
                        color: Theme.primary
                        font: Theme.labelMedium
                    }
                }
                // The panel itself takes the presses on it: the tap target lies over the whole card.
                MouseArea {
                    objectName: "today-team-open"
                    parent: teamCard
                    anchors.fill: parent
                    z: 1
                    Accessible.role: Accessible.Button
                    Accessible.name: teamCard.title
                    Accessible.onPressAction: today.openTeam()
                    onClicked: today.openTeam()
                }
            }

            SectionCard {
                visible: today.hasData
                Layout.fillWidth: true
                title: qsTr("This week")
                icon: "bar_chart"
                Row {
                    height: 120
                    spacing: 8
                    Repeater {
                        model: today.weekBars
                        Item {
                            id: bar
                            required property var row
                            width: 28
                            height: 120
                            // The bar never drops below the base line; its amount is read out.
                            Accessible.role: Accessible.StaticText
                            Accessible.name: bar.row.label + ": " + bar.row.valueText
                            Rectangle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: dayText.top
                                anchors.bottomMargin: 4
                                width: 20
                                height: bar.row.height
                                radius: 4
                                color: Theme.alpha(page.orange, 0.8)
                            }
                            HudText {
                                id: dayText
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: bar.row.label
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 11
                            }
                        }
                    }
                }
            }

            SectionCard {
                visible: today.hasData && today.top.count > 0
                Layout.fillWidth: true
                title: qsTr("Best sellers today")
                icon: "trending_up"
                ColumnLayout {
                    width: parent.width
                    spacing: 6
                    Column {
                        id: topColumn
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: today.top
                            RowLayout {
                                id: topRow
                                required property var row
                                width: topColumn.width
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 0
                                    HudText {
                                        Layout.fillWidth: true
                                        text: topRow.row.name
                                        color: Theme.onSurface
                                        font: Theme.bodyMedium
                                        elide: Text.ElideRight
                                    }
                                    HudText {
                                        text: topRow.row.detail
                                        color: Theme.onSurfaceVariant
                                        font.pixelSize: 12
                                    }
                                }
                                HudText {
                                    text: topRow.row.amountText
                                    color: Theme.onSurface
                                    font: Theme.bodyMedium
                                }
                            }
                        }
                    }
                }
            }

            SectionCard {
                visible: today.hasData && today.low.count > 0
                Layout.fillWidth: true
                title: qsTr("Running low")
                icon: "production_quantity_limits"
                ColumnLayout {
                    width: parent.width
                    spacing: 6
                    Column {
                        id: lowColumn
                        Layout.fillWidth: true
                        spacing: 6
                        Repeater {
                            model: today.low
                            RowLayout {
                                id: lowRow
                                required property var row
                                width: lowColumn.width
                                HudText {
                                    Layout.fillWidth: true
                                    text: lowRow.row.name
                                    color: Theme.onSurface
                                    font: Theme.bodyMedium
                                    elide: Text.ElideRight
                                }
                                HudText {
                                    text: lowRow.row.stockText
                                    color: Theme.onSurface
                                    font: Theme.bodyMedium
                                }
                            }
                        }
                    }
                }
            }

            HudButton {
                objectName: "today-till"
                visible: today.hasData
                Layout.topMargin: 4
                Layout.fillWidth: true
                text: qsTr("Open the till")
                onClicked: today.openTill()
                contentItem: Row {
                    spacing: 8
                    HudIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "point_of_sale"
                        size: 18
                        color: Theme.onPrimary
                    }
                    HudText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: qsTr("Open the till")
                        font: Theme.buttonLabel
                        color: Theme.onPrimary
                    }
                }
            }
        }
    }
}
