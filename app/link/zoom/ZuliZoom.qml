import QtQuick
import QtQuick.Controls
import Tillora

// Pinch-zoom and pan of everything it wraps, up to `maxScale` times its size: two
// fingers on a touch screen or a touchpad pinch, Ctrl + mouse wheel on a desktop.
// Panning works only above normal size, so at 1.0 every drag reaches the screen.
// Dialogs and sheets (the window's overlay layer) zoom with it. A pill at the top
// right shows the zoom and resets it.
Item {
    id: zoom
    // The wrapped screen.
    default property alias child: content.data
    property real maxScale: 4
    readonly property alias zoomState: ctl
    clip: true

    ZuliZoomState {
        id: ctl
        maxScale: zoom.maxScale
        viewWidth: zoom.width
        viewHeight: zoom.height
    }

    Item {
        id: view
        objectName: "zuli-zoom"
        anchors.fill: parent

        Item {
            id: content
            width: view.width
            height: view.height
            transform: Matrix4x4 {
                matrix: ctl.transform
            }
        }

        // Above the screen so the gestures are seen first; presses and taps still
        // reach the screen below.
        Item {
            anchors.fill: parent
            z: 1

            PinchHandler {
                id: pinch
                target: null
                property real lastScale: 1
                property vector2d lastShift
                onActiveChanged: {
                    lastScale = 1
                    lastShift = Qt.vector2d(0, 0)
                }
                onActiveScaleChanged: {
                    ctl.zoomBy(activeScale / lastScale, centroid.position.x, centroid.position.y)
                    lastScale = activeScale
                }
                onTranslationChanged: {
                    ctl.panBy(translation.x - lastShift.x, translation.y - lastShift.y)
                    lastShift = translation
                }
            }
            DragHandler {
                id: drag
                target: null
                enabled: ctl.zoomed
                // Longer than a list's own drag distance, so lists still scroll their rows.
                dragThreshold: Qt.styleHints.startDragDistance * 2
                property vector2d lastShift
                onActiveChanged: lastShift = Qt.vector2d(0, 0)
                onTranslationChanged: {
                    ctl.panBy(translation.x - lastShift.x, translation.y - lastShift.y)
                    lastShift = translation
                }
            }
            WheelHandler {
                target: null
                acceptedModifiers: Qt.ControlModifier
                onWheel: (event) => ctl.wheel(event.angleDelta.y, event.x, event.y)
            }
        }
    }

    // The overlay layer sits at the window's origin: the same zoom, shifted to it.
    Matrix4x4 {
        id: overlayZoom
        matrix: {
            // Re-read when the zoom or this view's place in the window changes.
            ctl.transform; zoom.x; zoom.y; zoom.width; zoom.height
            const at = zoom.mapToItem(null, 0, 0)
            return ctl.shifted(at.x, at.y)
        }
    }
    // Known once the view is in its window.
    readonly property Item overlayLayer: Overlay.overlay
    onOverlayLayerChanged: if (overlayLayer) overlayLayer.transform = [overlayZoom]

    // Made only while zoomed.
    Loader {
        active: ctl.zoomed
        z: 2
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 6
        anchors.rightMargin: 10
        sourceComponent: AbstractButton {
            id: pill
            objectName: "zuli-zoom-reset"
            leftPadding: 12
            rightPadding: 14
            topPadding: 6
            bottomPadding: 6
            text: ctl.pillText
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: ctl.reset()
            contentItem: Row {
                spacing: 6
                LayoutMirroring.enabled: false
                HudIcon {
                    name: "zoom_out_map"
                    size: 18
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: pill.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: 600
                    color: "white"
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
            }
            background: Rectangle {
                radius: height / 2
                color: "#B8000000"
                border.width: 1
                border.color: "#33000000"
            }
        }
    }
}
