import QtQuick
import QtQuick.Controls
import Tillora

// The Me tab as the home shows it: a page below the app's navigation stack.
Item {
    width: 800
    height: 2000

    PageStack {
        anchors.fill: parent
        initialItem: MeScreen {}
    }
}
