import QtQuick
import Tillora

// Wraps the app's whole navigation stack: the placements around the zoom, so strips
// and popups are never zoomed. With nothing to wrap it holds an empty box.
Item {
    id: builder
    // The wrapped screen.
    default property alias screen: zoomView.child
    readonly property alias zoom: zoomView

    ZuliPlacesHost {
        anchors.fill: parent

        ZuliZoom {
            id: zoomView
            anchors.fill: parent
            maxScale: 4
        }
    }
}
