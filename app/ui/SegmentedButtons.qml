import QtQuick
import QtQuick.Layouts
import Tillora

// Single-choice segments: model [{key, label}], `selected` holds the chosen key.
// SegmentedButtons { model: [{key: "58", label: "58 mm"}, ...]; selected: "58"; onPicked: (key) => ... }
Rectangle {
    id: root
    property var model: []
    property string selected
    signal picked(string key)

    implicitHeight: 40
    implicitWidth: row.implicitWidth
    radius: 20
    color: "transparent"
    border.color: Theme.segmentBorder
    border.width: 1
    clip: true

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0
        Repeater {
            model: root.model
            delegate: Rectangle {
                id: segment
                required property var modelData
                required property int index
                readonly property bool chosen: modelData.key === root.selected
                objectName: "segment-" + modelData.key
                Layout.fillWidth: true
                Layout.fillHeight: true
                implicitWidth: label.implicitWidth + 32
                color: chosen ? Theme.segmentSelected : "transparent"
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.label
                Accessible.checked: chosen
                Accessible.onPressAction: segment.choose()
                function choose() {
                    root.selected = modelData.key
                    root.picked(modelData.key)
                }
                Rectangle {  // divider to the left
                    visible: segment.index > 0
                    width: 1
                    height: parent.height
                    color: Theme.segmentBorder
                }
                Text {
                    id: label
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: segment.modelData.label
                    color: segment.chosen ? Theme.primary : Theme.onSurfaceVariant
                    font.pixelSize: 14
                    font.weight: segment.chosen ? 700 : 500
                }
                TapHandler { onTapped: segment.choose() }
            }
        }
    }
}
