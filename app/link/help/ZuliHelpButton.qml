import QtQuick
import QtQuick.Controls
import Tillora

// The help button of the home's app bar: "🛟", opens the help page over the home.
AbstractButton {
    id: button
    objectName: "zuli-help-button"
    implicitWidth: 40
    implicitHeight: 40
    text: ZuliText.rt("Help & support", I18n.appLang)
    Accessible.name: text
    Accessible.role: Accessible.Button
    Accessible.onPressAction: clicked()
    HudToolTip {
        visible: button.hovered && button.visible
        text: button.text
    }

    contentItem: Text {
        text: "🛟"
        textFormat: Text.PlainText
        font.pixelSize: 20
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }
    background: Rectangle {
        radius: width / 2
        color: button.down ? Theme.alpha(Theme.primary, 0.16) : button.hovered ? Theme.alpha(Theme.primary, 0.08) : "transparent"
    }

    // The help page goes over every screen.
    onClicked: Navigator.open("help")
}
