import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tillora

// The application root: always dark, every screen inside the suite link's zoom
// wrapper, and the first screen chosen by the session.
Item {
    id: root
    objectName: "business-app"
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.primary
    Material.primary: Theme.barBackground
    Material.background: Theme.background
    Material.foreground: Theme.onSurface

    ZuliZoomBuilder {
        anchors.fill: parent

        PageStack {
            anchors.fill: parent
            // Every control below shows its text as written: the style would upper-case
            // the texts of buttons, tab bars and tool bars.
            font.capitalization: Font.MixedCase
            initialItem: Item {
                Loader {
                    anchors.fill: parent
                    active: App.firstScreen === "progress"
                    sourceComponent: Item {
                        BusyIndicator {
                            objectName: "startup-progress"
                            anchors.centerIn: parent
                            running: true
                        }
                    }
                }
                Loader {
                    anchors.fill: parent
                    active: App.firstScreen === "login"
                    sourceComponent: LoginScreen {}
                }
                // One home shell per scope: a new user or store gets a fresh one,
                // a refresh that keeps the scope keeps it. Made from its file, so its
                // types are read only once someone is signed in.
                Loader {
                    id: home
                    anchors.fill: parent
                    function rebuild() {
                        source = ""
                        if (App.firstScreen === "home")
                            source = "screens/HomeShell.qml"
                    }
                    Connections {
                        target: App
                        function onHomeKeyChanged() { home.rebuild() }
                    }
                    Component.onCompleted: rebuild()
                }
            }
        }
    }

    // The app's one snack bar, above every screen.
    SnackBarHost {}

    // Stored data that could not be read was set aside at start-up; shown until tapped.
    Rectangle {
        id: storeNotice
        property bool closed: false
        objectName: "store-notice"
        visible: App.storeNotice !== "" && !closed
        z: 1001
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width - 32, noticeText.implicitWidth + 32)
        height: noticeText.implicitHeight + 28
        radius: Theme.snackRadius
        color: Theme.snackBackground
        border.color: Theme.amber
        border.width: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: App.storeNotice

        Text {
            id: noticeText
            objectName: "store-notice-text"
            anchors.fill: parent
            anchors.margins: 14
            verticalAlignment: Text.AlignVCenter
            text: App.storeNotice
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: Theme.snackText
            font: Theme.bodyMedium
        }
        TapHandler { onTapped: storeNotice.closed = true }
        // A new notice shows again, even after the last one was tapped away.
        Connections {
            target: App
            function onStoreNoticeChanged() { storeNotice.closed = false }
        }
    }
}
