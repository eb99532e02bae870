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

        StackView {
            id: stack
            objectName: "nav-stack"
            anchors.fill: parent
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
                // a refresh that keeps the scope keeps it.
                Loader {
                    id: home
                    anchors.fill: parent
                    Component {
                        id: homeShell
                        HomeShell {}
                    }
                    function rebuild() {
                        sourceComponent = undefined
                        if (App.firstScreen === "home")
                            sourceComponent = homeShell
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
}
