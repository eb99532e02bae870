pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tillora

// The five stages of a task, the current one marked: green circles up to it, a check
// on the stages before it, its number on it and on the stages still to come. The
// steps share the width equally.
Row {
    id: stepper
    objectName: "task-stepper"
    property int stage: 0

    Repeater {
        model: [qsTr("Raised"), qsTr("Allocated"), qsTr("Working"), qsTr("Reported"), qsTr("Closed")]
        delegate: ColumnLayout {
            id: step
            required property string modelData
            required property int index
            readonly property bool reached: index <= stepper.stage
            objectName: "task-step-" + index
            width: stepper.width / 5
            spacing: 4
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 24
                implicitHeight: 24
                radius: 12
                color: step.reached ? Theme.green : Theme.surfaceContainerHighest
                HudIcon {
                    anchors.centerIn: parent
                    visible: step.index < stepper.stage
                    name: "check"
                    size: 14
                    color: "black"
                }
                HudText {
                    objectName: "task-step-number-" + step.index
                    anchors.centerIn: parent
                    visible: step.index >= stepper.stage
                    text: step.index + 1
                    font.pixelSize: 11
                    font.weight: 700
                    color: step.index === stepper.stage ? "black" : Theme.onSurfaceVariant
                }
            }
            HudText {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: step.modelData
                color: Theme.onSurface
                font.pixelSize: 12
                font.weight: step.index === stepper.stage ? 800 : 400
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}
