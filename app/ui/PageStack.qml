import QtQuick
import QtQuick.Controls
import Tillora

// The stack the pages of Navigator go on, over the home. Made once per window; the
// newest one serves its engine's navigator.
StackView {
    id: stack
    objectName: "nav-stack"
    Component.onCompleted: Navigator.stack = stack
}
