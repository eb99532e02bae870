import QtQuick

// The first thing the window shows, while the app restores itself: the theme's
// background and a centred progress ring. Plain Qt Quick only, so it draws before
// the controls and the styles have loaded. Given the root view's address, it loads
// the root in small steps between frames and gives way to it once it is complete.
Rectangle {
    id: screen
    property url appSource
    objectName: "startup-screen"
    color: "#070A12"

    Loader {
        id: root
        anchors.fill: parent
        asynchronous: true
        source: screen.appSource
    }

    Item {
        id: progress
        objectName: "startup-progress"
        anchors.centerIn: parent
        visible: root.status !== Loader.Ready
        width: 48
        height: 48

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 4
            border.color: "#33FB923C"
        }
        Item {
            anchors.fill: parent
            // Stopped once hidden: a window that idles draws no frames.
            RotationAnimator on rotation {
                running: progress.visible
                from: 0
                to: 360
                duration: 1100
                loops: Animation.Infinite
            }
            Rectangle {
                x: parent.width / 2 - width / 2
                y: 0
                width: 8
                height: 8
                radius: 4
                color: "#FB923C"
            }
        }
    }
}
