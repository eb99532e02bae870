import QtQuick
import QtQuick.Controls
import Tillora

// A drop-down whose choices are drawn as plain text (the style's own delegate would
// read a choice's name as markup) and named for screen readers by what they read.
ComboBox {
    id: combo
    delegate: ItemDelegate {
        id: choice
        required property int index
        width: ListView.view ? ListView.view.width : implicitWidth
        text: combo.textAt(index)
        highlighted: combo.highlightedIndex === index
        hoverEnabled: combo.hoverEnabled
        Accessible.name: text
        contentItem: Text {
            textFormat: Text.PlainText
            text: choice.text
            font: choice.font
            color: choice.highlighted ? Theme.primary : Theme.onSurface
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }
}
