import QtQuick
import Tillora

// A screen inside the placements host; counts the clicks that reach the screen.
Item {
    property int screenClicks: 0

    ZuliPlacesHost {
        objectName: "host"
        anchors.fill: parent

        Rectangle {
            objectName: "screen"
            anchors.fill: parent
            color: "darkslategray"
            MouseArea {
                anchors.fill: parent
                onClicked: screenClicks++
            }
        }
    }
}
