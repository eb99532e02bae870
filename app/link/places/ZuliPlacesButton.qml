import QtQuick
import QtQuick.Controls
import Tillora

// A placement's button: filled when primary, outlined otherwise; on a block with a
// background a filled button is white with near-black text. Enabled only with a link.
AbstractButton {
    id: button
    property bool primary: true
    // On a block with a background.
    property bool tinted: false
    property color foreground: Theme.onSurface
    property string iconName
    property string link
    // The block whose link this is; it opens the link.
    property ZuliPlacesBlock block
    enabled: link !== ""
    leftPadding: 16
    rightPadding: 16
    topPadding: 10
    bottomPadding: 10
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    onClicked: if (block) block.open(link)

    readonly property color labelColour: primary ? (tinted ? "#111111" : Theme.onPrimary)
                                                 : (tinted ? foreground : Theme.primary)
    contentItem: Row {
        spacing: 6
        opacity: button.enabled ? 1 : 0.45
        HudIcon {
            visible: button.iconName !== ""
            name: button.iconName
            size: 20
            color: button.labelColour
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: button.text
            textFormat: Text.PlainText
            font: Theme.buttonLabel
            color: button.labelColour
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
    background: Rectangle {
        implicitHeight: 40
        implicitWidth: 64
        radius: height / 2
        color: !button.primary ? "transparent"
             : !button.enabled ? Theme.alpha(button.tinted ? "#ffffff" : Theme.onSurface, 0.3)
             : button.tinted ? "#ffffff" : Theme.primary
        border.width: button.primary ? 0 : 1
        border.color: button.tinted ? button.foreground : Theme.outlinedButtonBorder
        opacity: button.down ? 0.8 : 1
    }
}
