import QtQuick
import QtQuick.Layouts
import Tillora

// A dense filled text field with a label above the text and a helper line below; an
// optional icon in front and an optional trailing control (an eye button, say).
// Its accessible name is its label; the icon is decoration. Built on TextInput:
// the Controls TextField gives a password field no accessible name at all.
ColumnLayout {
    id: root
    property string label
    property string helper
    property string iconName
    property string placeholderText
    property alias text: field.text
    property alias field: field
    property alias inputMethodHints: field.inputMethodHints
    property alias fieldObjectName: field.objectName
    property alias trailing: trailingSlot.data
    signal accepted()
    spacing: 4

    Rectangle {
        id: box
        readonly property real iconSpace: root.iconName !== "" ? 32 : 0
        readonly property real textTop: root.label !== "" ? 24 : 12
        Layout.fillWidth: true
        implicitWidth: 200
        implicitHeight: Math.max(48, textTop + field.implicitHeight + 10)
        radius: Theme.fieldRadius
        color: Theme.fieldFill
        border.width: field.activeFocus ? 1.6 : 1
        border.color: field.activeFocus ? Theme.primary : Theme.outline

        HudIcon {
            visible: root.iconName !== ""
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            size: 22
            color: field.activeFocus ? Theme.primary : Theme.onSurfaceVariant
        }
        Text {
            visible: root.label !== ""
            x: 12 + box.iconSpace
            y: 6
            textFormat: Text.PlainText
            text: root.label
            color: field.activeFocus ? Theme.primary : Theme.onSurfaceVariant
            font.pixelSize: 12
        }
        TextInput {
            id: field
            x: 12 + box.iconSpace
            y: box.textTop
            width: box.width - x - 12 - trailingSlot.width
            clip: true
            color: Theme.onSurface
            selectionColor: Theme.alpha(Theme.primary, 0.4)
            selectedTextColor: Theme.onSurface
            font.pixelSize: 16
            selectByMouse: true
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: root.label !== "" ? root.label : root.placeholderText
            Accessible.description: root.label !== "" ? root.placeholderText : ""
            // A hidden field stays out of the accessible tree; a screen reader meets it
            // first while it is on screen, with its position.
            Accessible.ignored: !root.visible
            onAccepted: root.accepted()
        }
        // The hint while the field is empty, as plain text.
        Text {
            visible: root.placeholderText !== "" && field.length === 0 && field.preeditText === ""
            x: field.x
            y: field.y
            width: field.width
            textFormat: Text.PlainText
            text: root.placeholderText
            font: field.font
            color: Theme.onSurfaceVariant
            elide: Text.ElideRight
        }
        // A press anywhere in the box puts the cursor in the field.
        TapHandler {
            onTapped: field.forceActiveFocus()
        }
        Row {
            id: trailingSlot
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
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
