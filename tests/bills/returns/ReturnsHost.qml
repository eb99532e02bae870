import QtQuick
import QtQuick.Controls
import Tillora

// The return requests on a navigation stack, as the bills tab opens them.
Item {
    width: 800
    height: 1400

    PageStack {
        id: stack
        anchors.fill: parent
        initialItem: ReturnsScreen {
            stack: stack
        }
    }

    SnackBarHost {}
}
