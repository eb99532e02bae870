import QtQuick
import QtQuick.Controls
import Tillora

// The worklist as the Me tab opens it: a page on the app's navigation stack.
Item {
    width: 700
    height: 1100

    PageStack {
        id: stack
        anchors.fill: parent
        initialItem: WorklistScreen {
            stack: stack
        }
    }

    SnackBarHost {}
}
