import QtQuick
import QtQuick.Layouts
import Tillora

// A month calendar over a DatePickerModel (first and last selectable date, selection).
ColumnLayout {
    id: root
    required property DatePickerModel model
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        HudText {
            objectName: "date-month"
            Layout.fillWidth: true
            text: root.model.monthTitle
            color: Theme.onSurface
            font: Theme.titleMedium
        }
        HudIconButton {
            objectName: "date-previous"
            iconName: "chevron_left"
            text: root.model.previousMonthText
            enabled: root.model.canGoBack
            onClicked: root.model.previousMonth()
        }
        HudIconButton {
            objectName: "date-next"
            iconName: "chevron_right"
            text: root.model.nextMonthText
            enabled: root.model.canGoForward
            onClicked: root.model.nextMonth()
        }
    }
    // The days in a grid positioner: a new month or a new choice changes the cells
    // while shown.
    Grid {
        columns: 7
        spacing: 2
        Repeater {
            model: root.model.weekdays
            delegate: HudText {
                required property string modelData
                width: 40
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
            }
        }
        Repeater {
            model: root.model.cells
            delegate: Item {
                id: cell
                required property var row
                readonly property bool isDay: row.day > 0
                objectName: isDay ? "date-day-" + row.day : ""
                implicitWidth: 40
                implicitHeight: 40
                Accessible.role: isDay ? Accessible.Button : Accessible.NoRole
                Accessible.name: isDay ? String(row.day) : ""
                Accessible.selected: isDay && row.selected
                Accessible.onPressAction: cell.pick()
                function pick() {
                    if (isDay && row.enabled)
                        root.model.select(row.date)
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    radius: 18
                    visible: cell.isDay
                    color: cell.row.selected ? Theme.primary : "transparent"
                    border.width: cell.row.today && !cell.row.selected ? 1 : 0
                    border.color: Theme.primary
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: cell.isDay
                    text: cell.row.day
                    color: cell.row.selected ? Theme.onPrimary : Theme.onSurface
                    opacity: cell.row.enabled ? 1 : 0.35
                    font.pixelSize: 14
                }
                TapHandler { onTapped: cell.pick() }
            }
        }
    }
}
