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
    GridLayout {
        columns: 7
        columnSpacing: 2
        rowSpacing: 2
        Repeater {
            model: root.model.weekdays
            delegate: HudText {
                required property string modelData
                Layout.preferredWidth: 40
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
                required property var modelData
                readonly property bool isDay: modelData.day > 0
                objectName: isDay ? "date-day-" + modelData.day : ""
                implicitWidth: 40
                implicitHeight: 40
                Accessible.role: isDay ? Accessible.Button : Accessible.NoRole
                Accessible.name: isDay ? String(modelData.day) : ""
                Accessible.selected: isDay && modelData.selected
                Accessible.onPressAction: cell.pick()
                function pick() {
                    if (isDay && modelData.enabled)
                        root.model.select(modelData.date)
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    radius: 18
                    visible: cell.isDay
                    color: cell.modelData.selected ? Theme.primary : "transparent"
                    border.width: cell.modelData.today && !cell.modelData.selected ? 1 : 0
                    border.color: Theme.primary
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    visible: cell.isDay
                    text: cell.modelData.day
                    color: cell.modelData.selected ? Theme.onPrimary : Theme.onSurface
                    opacity: cell.modelData.enabled ? 1 : 0.35
                    font.pixelSize: 14
                }
                TapHandler { onTapped: cell.pick() }
            }
        }
    }
}
