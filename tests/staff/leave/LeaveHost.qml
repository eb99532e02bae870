import QtQuick
import Tillora

// The leave rows on their own, fed by a Me tab controller.
Item {
    id: host
    width: 800
    height: 1200
    readonly property alias me: me
    MeScreenController { id: me }
    Component.onCompleted: me.reload()
    LeaveRows {
        width: host.width
        screen: me
    }
}
