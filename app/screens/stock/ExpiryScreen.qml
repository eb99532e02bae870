pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// "Expiring soon": the lots expiring within 30 or 90 days and the expired ones.
Page {
    id: page
    objectName: "expiry-screen"
    // The navigation stack it was pushed on, if any.
    property var stack: null

    readonly property ExpiryScreenController controller: ctl

    ExpiryScreenController {
        id: ctl
    }
    Component.onCompleted: ctl.open()

    header: StockPageBar {
        title: qsTr("Expiring soon")
        canGoBack: page.stack !== null
        onBack: page.stack.pop()
    }

    HudBackground {
        anchors.fill: parent
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 12

        SegmentedButtons {
            objectName: "expiry-days"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(360, page.width - 24)
            model: ctl.windows
            selected: String(ctl.days)
            onPicked: key => ctl.choose(key)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                objectName: "expiry-progress"
                anchors.centerIn: parent
                visible: !ctl.loaded && ctl.error === ""
                running: visible
            }
            HudText {
                objectName: "expiry-error"
                anchors.centerIn: parent
                width: parent.width - 24
                visible: !ctl.loaded && ctl.error !== ""
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: ctl.error
                color: Theme.onSurface
                font: Theme.bodyMedium
            }
            HudText {
                objectName: "expiry-empty"
                anchors.centerIn: parent
                visible: ctl.loaded && ctl.lots.count === 0
                text: qsTr("Nothing expires in this time.")
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }
            ListView {
                id: list
                objectName: "expiry-list"
                anchors.fill: parent
                visible: ctl.loaded
                clip: true
                spacing: 8
                model: ctl.lots
                delegate: Rectangle {
                    id: card
                    required property var row
                    required property int index
                    objectName: "lot-" + card.index
                    width: list.width
                    implicitHeight: row.implicitHeight + 24
                    radius: Theme.cardRadius
                    color: Theme.cardColor
                    border.color: Theme.cardBorder

                    RowLayout {
                        id: row
                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12
                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 20
                            color: Theme.alpha(card.row.colour, 0.2)
                            HudText {
                                objectName: "lot-circle-" + card.index
                                anchors.centerIn: parent
                                text: card.row.circle
                                color: card.row.colour
                                font.pixelSize: 15
                                font.weight: 800
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            HudText {
                                Layout.fillWidth: true
                                text: card.row.title
                                color: Theme.onSurface
                                font: Theme.bodyLarge
                                wrapMode: Text.WordWrap
                            }
                            HudText {
                                Layout.fillWidth: true
                                text: card.row.subtitle
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                                wrapMode: Text.WordWrap
                            }
                        }
                        HudText {
                            objectName: "lot-days-" + card.index
                            text: card.row.trailing
                            color: card.row.colour
                            font.bold: true
                        }
                    }
                }
            }
        }
    }
}
