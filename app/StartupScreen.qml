import QtQuick

// The first thing the window shows while the app restores itself: a centred
// progress ring over the window's own colour (the theme's background, so nothing
// is drawn for it). Plain Qt Quick only, so it is drawn before the controls, the
// styles and the device's stores are loaded. The root view takes its place once
// the shared objects have restored themselves.
Item {
    objectName: "startup-screen"
    // Clipped as the screens after it are (inside the zoom view): its rounded shapes and
    // theirs then share one render pipeline instead of each having one compiled.
    clip: true

    Item {
        objectName: "startup-progress"
        anchors.centerIn: parent
        width: 48
        height: 48

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 4
            border.color: "#33FB923C"
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 8
            height: 8
            radius: 4
            color: "#FB923C"
        }
        // Pulsed on the render thread: it keeps going while the root loads.
        OpacityAnimator on opacity {
            from: 0.35
            to: 1
            duration: 1100
            loops: Animation.Infinite
            easing.type: Easing.SineCurve
        }
    }
}
