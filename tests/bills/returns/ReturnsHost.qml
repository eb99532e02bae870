import QtQuick
import QtQuick.Controls
import Tillora

// The return requests on a navigation stack, as the bills tab opens them.
Item {
    width: 800
    height: 1400

    StackView {
        id: stack
        objectName: "nav-stack"
        anchors.fill: parent
        initialItem: ReturnsScreen {
            stack: stack
        }
    }

    SnackBarHost {}
}
