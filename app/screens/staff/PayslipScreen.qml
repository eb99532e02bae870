import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// One payslip: attendance, earnings, deductions and net pay. Pushed with { payslipId, stack }.
Page {
    id: page
    objectName: "payslip-screen"
    property string payslipId: ""
    property var stack: null
    readonly property alias controller: screen

    PayslipScreenController {
        id: screen
        payslipId: page.payslipId
    }
    Component.onCompleted: screen.start()

    background: HudBackground {}

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            spacing: 4
            HudIconButton {
                visible: page.stack !== null
                iconName: "arrow_back"
                iconColor: Theme.onSurface
                text: qsTr("Back")
                onClicked: page.stack.pop()
            }
            Label {
                textFormat: Text.PlainText
                objectName: "payslip-title"
                Layout.fillWidth: true
                Layout.leftMargin: page.stack !== null ? 0 : 16
                text: screen.title
                font: Theme.appBarTitle
                color: Theme.onSurface
                elide: Text.ElideRight
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        visible: !screen.loaded && screen.error === ""
        running: visible
    }
    HudText {
        objectName: "payslip-error"
        anchors.centerIn: parent
        width: parent.width - 48
        visible: !screen.loaded && screen.error !== ""
        text: screen.error
        color: Theme.onSurface
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }

    Flickable {
        anchors.fill: parent
        visible: screen.loaded
        contentHeight: column.implicitHeight + 32
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 8
            HudText {
                objectName: "payslip-name"
                Layout.fillWidth: true
                text: screen.name
                color: Theme.onSurface
                font: Theme.titleLarge
                wrapMode: Text.WordWrap
            }
            HudText {
                objectName: "payslip-present"
                Layout.fillWidth: true
                text: screen.presentLine
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
            }
            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.alpha(Theme.onSurface, 0.12) }
            Column {
                id: amountsColumn
                Layout.fillWidth: true
                spacing: 8
                Repeater {
                    model: screen.rows
                    delegate: Item {
                        id: line
                        required property var row
                        width: amountsColumn.width
                        implicitHeight: line.row.divider ? 1 : amountRow.implicitHeight
                        Rectangle {
                            visible: line.row.divider === true
                            anchors.fill: parent
                            color: Theme.alpha(Theme.onSurface, 0.12)
                        }
                        RowLayout {
                            id: amountRow
                            objectName: line.row.divider ? "" : "payslip-row-" + line.row.key
                            visible: line.row.divider !== true
                            width: parent.width
                            HudText {
                                Layout.fillWidth: true
                                text: line.row.label || ""
                                color: Theme.onSurface
                                font.pixelSize: line.row.big ? 18 : Theme.bodyLarge.pixelSize
                                font.weight: line.row.big ? 800 : Font.Normal
                            }
                            HudText {
                                text: line.row.amount || ""
                                color: Theme.onSurface
                                font.pixelSize: line.row.big ? 18 : Theme.bodyLarge.pixelSize
                                font.weight: line.row.big ? 800 : 600
                            }
                        }
                    }
                }
            }
        }
    }
}
