import QtQuick
import QtQuick.Controls
import Tillora

// The zoom wrapper around a screen, as the app's root holds it, with a dialog in
// the window's overlay. `screen`: "list" (a scrolling list with a button), "plain"
// (a coloured box) or "none" (nothing to wrap).
Item {
    id: host
    property string screen: "plain"
    property int clicks: 0
    property alias dialog: dialog
    readonly property Item builder: builderLoader.item

    Loader {
        id: builderLoader
        anchors.fill: parent
        sourceComponent: host.screen === "none" ? emptyBuilder : builderWithScreen
    }

    Component {
        id: emptyBuilder
        ZuliZoomBuilder {}
    }

    Component {
        id: builderWithScreen
        ZuliZoomBuilder {
            Flickable {
                objectName: "list"
                visible: host.screen === "list"
                anchors.fill: parent
                contentHeight: 3000
                Button {
                    objectName: "button"
                    x: 20
                    y: 20
                    text: "Tap"
                    onClicked: host.clicks++
                }
            }
            Rectangle {
                visible: host.screen === "plain"
                anchors.fill: parent
                color: "steelblue"
            }
        }
    }

    HudDialog {
        id: dialog
        objectName: "dialog"
        title: "Sure?"
        width: 200
        height: 100
    }
}
