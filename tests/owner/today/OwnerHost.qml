import QtQuick
import QtQuick.Controls
import Tillora

// The owner's screens pushed over an empty home, as the Today tab pushes them.
Item {
    width: 800
    height: 1000

    function show(name) {
        Navigator.open(name)
    }

    PageStack {
        anchors.fill: parent
        initialItem: HudBackground {}
    }
}
