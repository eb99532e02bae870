import QtQuick
import Tillora

// Lays the server-driven placements around the screen it wraps: the top strip above
// it, the bottom strip below it, and the first popup over everything. Starts the
// placements of the run when made.
Item {
    id: host
    // The wrapped screen.
    default property alias child: screen.data
    // The placements shown (the process-wide ones unless set).
    property alias places: layout.places

    ZuliPlacesLayout {
        id: layout
    }

    ZuliPlacesStrip {
        id: top
        objectName: "zuli-places-top"
        visible: layout.top.count > 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        model: layout.top
        maxHeight: host.height * 0.3
        atTop: true
    }

    Item {
        id: screen
        anchors.top: top.visible ? top.bottom : parent.top
        anchors.bottom: bottom.visible ? bottom.top : parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
    }

    ZuliPlacesStrip {
        id: bottom
        objectName: "zuli-places-bottom"
        visible: layout.bottom.count > 0
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        model: layout.bottom
        maxHeight: host.height * 0.3
        atTop: false
    }

    // The next popup shows once the first is closed.
    ZuliPlacesPopup {
        objectName: "zuli-places-popup"
        anchors.fill: parent
        z: 2
        model: layout.popup
    }
}
