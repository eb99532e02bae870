import QtQuick
import Tillora

// Lays the server-driven placements around the screen it wraps: the top strip above
// it, the bottom strip below it, and the first popup over everything. Starts the
// placements of the run when made. Strips and popup are made from their files only
// while they have placements to show, so the blocks' types are read only then.
Item {
    id: host
    // The wrapped screen.
    default property alias child: screen.data
    // The placements shown (the process-wide ones unless set).
    property alias places: layout.places

    ZuliPlacesLayout {
        id: layout
    }

    Loader {
        id: top
        active: layout.top.count > 0
        z: 1
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        source: "ZuliPlacesStrip.qml"
        Binding { target: top.item; property: "objectName"; value: "zuli-places-top" }
        Binding { target: top.item; property: "model"; value: layout.top }
        Binding { target: top.item; property: "maxHeight"; value: host.height * 0.3 }
        Binding { target: top.item; property: "atTop"; value: true }
    }

    Item {
        id: screen
        anchors.top: top.item ? top.bottom : parent.top
        anchors.bottom: bottom.item ? bottom.top : parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
    }

    Loader {
        id: bottom
        active: layout.bottom.count > 0
        z: 1
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        source: "ZuliPlacesStrip.qml"
        Binding { target: bottom.item; property: "objectName"; value: "zuli-places-bottom" }
        Binding { target: bottom.item; property: "model"; value: layout.bottom }
        Binding { target: bottom.item; property: "maxHeight"; value: host.height * 0.3 }
        Binding { target: bottom.item; property: "atTop"; value: false }
    }

    // The next popup shows once the first is closed.
    Loader {
        id: popup
        active: layout.popup.count > 0
        anchors.fill: parent
        z: 2
        source: "ZuliPlacesPopup.qml"
        Binding { target: popup.item; property: "objectName"; value: "zuli-places-popup" }
        Binding { target: popup.item; property: "model"; value: layout.popup }
    }
}
