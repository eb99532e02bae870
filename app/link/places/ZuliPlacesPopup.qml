import QtQuick
import Tillora

// The popup placement over the whole screen: dimmed behind, and in the middle a
// rounded panel at most 520 wide holding the block, scrolling when taller than the screen.
Item {
    id: popup
    // The model of the one popup shown (at most one row).
    property ZuliPlacesModel model
    visible: model !== null && model.count > 0

    // The screen behind takes no input while the popup shows.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: (wheel) => wheel.accepted = true
    }
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.54
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: Math.min(520, popup.width - 32)
        height: Math.min(content.implicitHeight, popup.height - 32)
        radius: 16
        color: Theme.surface
        clip: true

        Flickable {
            anchors.fill: parent
            contentHeight: content.implicitHeight
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: content
                width: panel.width
                Repeater {
                    model: popup.model
                    ZuliPlacesItem {
                        // "block" comes from the model's row.
                        width: content.width
                        compact: false
                    }
                }
            }
        }
    }
}
