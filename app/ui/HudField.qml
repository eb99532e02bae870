import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// A dense filled text field with a label above the text and a helper line below.
ColumnLayout {
    id: root
    property string label
    property string helper
    property alias text: field.text
    property alias field: field
    property alias placeholderText: field.placeholderText
    property alias inputMethodHints: field.inputMethodHints
    property alias fieldObjectName: field.objectName
    signal accepted()
    spacing: 4

    TextField {
        id: field
        Layout.fillWidth: true
        topPadding: root.label !== "" ? 26 : 12
        bottomPadding: 12
        leftPadding: 12
        rightPadding: 12
        color: Theme.onSurface
        placeholderTextColor: Theme.onSurfaceVariant
        selectByMouse: true
        Accessible.name: root.label !== "" ? root.label : placeholderText
        onAccepted: root.accepted()
        background: Rectangle {
            implicitHeight: 48
            radius: Theme.fieldRadius
            color: Theme.fieldFill
            border.width: field.activeFocus ? 1.6 : 1
            border.color: field.activeFocus ? Theme.primary : Theme.outline
        }
        Text {
            textFormat: Text.PlainText
            visible: root.label !== ""
            x: 12
            y: 7
            text: root.label
            color: field.activeFocus ? Theme.primary : Theme.onSurfaceVariant
            font.pixelSize: 12
        }
    }
    HudText {
        visible: root.helper !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 12
        text: root.helper
        color: Theme.onSurfaceVariant
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }
}
