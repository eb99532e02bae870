import QtQuick
import QtQuick.Controls
import Tillora

// The help button as the home's app bar holds it, below the app's navigation stack.
Item {
    width: 480
    height: 900

    PageStack {
        anchors.fill: parent
        initialItem: Item {
            ZuliAppsButton {
                anchors.right: parent.right
                anchors.top: parent.top
            }
        }
    }
    SnackBarHost {}
}
