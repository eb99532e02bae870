import QtQuick
import QtQuick.Controls
import Tillora

// The owner's screens pushed over an empty home, as the Today tab pushes them.
Item {
    width: 800
    height: 1000

    function show(name) {
        stack.push(name === "team" ? teamPage : heldPage, { stack: stack })
    }

    StackView {
        id: stack
        objectName: "nav-stack"
        anchors.fill: parent
        initialItem: HudBackground {}
    }
    Component {
        id: teamPage
        TeamScreen {}
    }
    Component {
        id: heldPage
        HeldScreen {}
    }
}
