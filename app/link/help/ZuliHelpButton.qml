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

    Component {
        id: helpPage
        ZuliHelpPage {}
    }

    // The page goes on the app's navigation stack, above every screen.
    function navStack() {
        let item = button.parent
        while (item && item.objectName !== "nav-stack")
            item = item.parent
        return item
    }
    onClicked: {
        const stack = navStack()
        if (stack)
            stack.push(helpPage, { stack: stack })
    }
}
