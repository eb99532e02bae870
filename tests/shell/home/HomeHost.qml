import QtQuick
import Tillora

// The home as the app shows it: the first page of the app's page stack.
Item {
    width: 800
    height: 600

    PageStack {
        anchors.fill: parent
        initialItem: HomeShell {}
    }
}
