pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Team check-ins": who of the staff checked in on one India-time day, when they
// came and left and where, and who came this month but not that day. The day row
// steps back and forward (never past today) or opens a calendar. Pull to reload.
Page {
    id: page
    objectName: "team-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property alias controller: team

    TeamScreenController {
        id: team
    }
    Component.onCompleted: team.reload()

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
            spacing: 4
            HudIconButton {
                objectName: "team-back"
                visible: page.stack !== null
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: page.stack.pop()
            }
            Label {
                objectName: "team-title"
                Layout.fillWidth: true
                Layout.leftMargin: page.stack !== null ? 0 : 16
                text: qsTr("Team check-ins")
                textFormat: Text.PlainText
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

    // One map button: a place pin and "In ±12 m"; opens the map in the browser.
    component MapButton: HudButton {
        id: mapButton
        property string url
        kind: "text"
        visible: text !== ""
        onClicked: team.openMap(mapButton.url)
        contentItem: Row {
            spacing: 4
            HudIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "place"
                size: 18
                color: Theme.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: mapButton.text
                textFormat: Text.PlainText
                font: mapButton.font
                color: Theme.primary
                Accessible.ignored: true
            }
        }
    }

    // One person's card: blue once checked out, green while still in.
    component PersonCard: HudPanel {
        id: card
        required property int index
        required property string name
        required property bool checkedOut
        required property string icon
        required property string daysText
        required property string timesLine
        required property string inLabel
        required property string inUrl
        required property string outLabel
        required property string outUrl
        required property string noLocation
        readonly property color tone: checkedOut ? Theme.blue : Theme.green
        objectName: "team-person-" + index
        width: parent ? parent.width : 0
        glow: 0.15
        tint: tone
        padding: 14
        Accessible.role: Accessible.Grouping
        Accessible.name: name

        ColumnLayout {
            width: card.availableWidth
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                HudIcon {
                    objectName: "team-person-icon-" + card.index
                    name: card.icon
                    color: card.tone
                }
                HudText {
                    Layout.fillWidth: true
                    text: card.name
                    font: Theme.titleMedium
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                HudText {
                    text: card.daysText
                    color: Theme.onSurfaceVariant
                    font: Theme.labelMedium
                }
            }
            HudText {
                objectName: "team-times-" + card.index
                Layout.fillWidth: true
                text: card.timesLine
                wrapMode: Text.WordWrap
                font: Theme.bodyMedium
            }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                visible: card.inLabel !== "" || card.outLabel !== ""
                MapButton {
                    objectName: "team-map-in-" + card.index
                    text: card.inLabel
                    url: card.inUrl
                }
                MapButton {
                    objectName: "team-map-out-" + card.index
                    text: card.outLabel
                    url: card.outUrl
                }
            }
            HudText {
                objectName: "team-no-location-" + card.index
                visible: text !== ""
                text: card.noLocation
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
    }

    // The day row: previous, the day (opens the calendar), next.
    RowLayout {
        id: dayRow
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        HudIconButton {
            objectName: "team-prev"
            iconName: "chevron_left"
            iconColor: Theme.onSurface
            text: qsTr("Previous")
            onClicked: team.shift(-1)
        }
        HudButton {
            objectName: "team-day"
            kind: "text"
            text: team.dayLabel
            Accessible.description: qsTr("Select date")
            onClicked: team.pick()
        }
        HudIconButton {
            objectName: "team-next"
            iconName: "chevron_right"
            iconColor: Theme.onSurface
            text: qsTr("Next")
            enabled: team.canNext
            onClicked: team.shift(1)
        }
    }

    BusyIndicator {
        objectName: "team-progress"
        anchors.centerIn: list
        visible: team.loading
        running: visible
    }
    HudText {
        objectName: "team-error"
        anchors.centerIn: list
        width: list.width - 32
        visible: team.error !== ""
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: team.error
        font: Theme.bodyMedium
    }

    Flickable {
        id: list
        objectName: "team-list"
        anchors.top: dayRow.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        contentHeight: column.height + 32
        boundsBehavior: Flickable.DragOverBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        // Pull to refresh.
        onDragEnded: if (verticalOvershoot < -72) team.reload()

        Column {
            id: column
            visible: team.hasData
            width: Math.min(640, page.width - 32)
            x: (page.width - width) / 2
            y: 8
            spacing: 10

            Row {
                spacing: 8
                HudChip {
                    objectName: "team-checked-in"
                    text: team.checkedInChip
                    focusPolicy: Qt.NoFocus
                }
                HudChip {
                    objectName: "team-still-in"
                    text: team.stillInChip
                    focusPolicy: Qt.NoFocus
                }
            }
            HudText {
                objectName: "team-empty"
                visible: team.peopleRows.count === 0
                width: parent.width
                topPadding: 24
                bottomPadding: 24
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Nobody has checked in on this day.")
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }
            Repeater {
                model: team.peopleRows
                delegate: PersonCard {}
            }
            SectionCard {
                objectName: "team-not-in"
                visible: team.notInRows.count > 0
                width: parent.width
                title: qsTr("Checked in this month, but not on this day")
                icon: "event_busy"
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    Repeater {
                        model: team.notInRows
                        delegate: HudChip {
                            required property int index
                            required property string label
                            objectName: "team-not-in-" + index
                            text: label
                            focusPolicy: Qt.NoFocus
                        }
                    }
                }
            }
        }
    }
}
