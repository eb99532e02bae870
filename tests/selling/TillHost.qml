import QtQuick
import QtQuick.Controls
import Tillora

// The till as the home shows it: a page below the app's navigation stack.
Item {
    width: 900
    height: 1500

    PageStack {
        anchors.fill: parent
        initialItem: TillScreen {}
    }
}
