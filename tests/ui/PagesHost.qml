import QtQuick
import Tillora

// An empty home below the app's page stack, for pages opened by their keys. Pages
// come and go without sliding.
Item {
    width: 800
    height: 1200

    PageStack {
        anchors.fill: parent
        initialItem: Item {}
        pushEnter: Transition {}
        pushExit: Transition {}
        popEnter: Transition {}
        popExit: Transition {}
    }
}
