import QtQuick
import QtQuick.Controls
import Tillora

// The bills tab as the home shows it: a page below the app's navigation stack.
Item {
    width: 800
    height: 1400

    PageStack {
        anchors.fill: parent
        initialItem: BillsScreen {}
    }
}
