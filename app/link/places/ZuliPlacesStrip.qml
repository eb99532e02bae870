import QtQuick
import Tillora

// A raised band of placement blocks, one under another, at most `maxHeight` high;
// taller content scrolls.
Rectangle {
    id: strip
    property ZuliPlacesModel model
    property real maxHeight: 200
    // Which edge of the screen it stands at: its shadow falls onto the screen.
    property bool atTop: true

    implicitHeight: Math.min(blocks.implicitHeight, maxHeight)
    height: implicitHeight
    color: Theme.surface
    z: 1

    Rectangle {
        width: parent.width
        height: 4
        y: strip.atTop ? parent.height : -height
        gradient: Gradient {
            GradientStop { position: 0; color: strip.atTop ? "#40000000" : "transparent" }
            GradientStop { position: 1; color: strip.atTop ? "transparent" : "#40000000" }
        }
    }

    Flickable {
        anchors.fill: parent
        clip: true
        contentHeight: blocks.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: blocks
            width: strip.width
            Repeater {
                model: strip.model
                ZuliPlacesItem {
                    // "block" comes from the model's row.
                    width: blocks.width
                    compact: true
                }
            }
        }
    }
}
