import QtQuick
import QtQuick.Controls
import Tillora

// The stock tab as the home shows it: a page below the app's navigation stack.
Item {
    width: 800
    height: 1300

    PageStack {
        anchors.fill: parent
        initialItem: StockScreen {}
    }
}
