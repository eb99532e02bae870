import QtQuick
import QtQuick.Controls
import Tillora

// The stack the pages of Navigator go on, over the home; it holds the map of pages
// (Pages.qml), so that pages and tabs made from it go with the window. Made once per
// window; the newest one serves its engine's navigator.
StackView {
    id: stack
    objectName: "nav-stack"
    readonly property Pages book: Pages {}
    Component.onCompleted: Navigator.stack = stack
}
