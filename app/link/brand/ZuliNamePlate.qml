import QtQuick
import Tillora

// A name as the store's branded plate (red gradient, embossed name, two-coloured
// stripe), or in plain bold text when the design has no plate or switches it off.
// Sized by its content; drawn again whenever the store's design changes.
Item {
    id: plate
    // A factor for every size (the app bar uses 0.8).
    property real plateScale: 1
    // The name shown when the design gives none.
    property string text

    ZuliNamePlateLook {
        id: look
        plateScale: plate.plateScale
        text: plate.text
    }

    readonly property bool empty: look.name === ""
    implicitWidth: empty ? 0 : look.plain ? plainName.implicitWidth : box.implicitWidth
    implicitHeight: empty ? 0 : look.plain ? plainName.implicitHeight : box.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: look.name
    Accessible.ignored: empty

    Text {
        id: plainName
        objectName: "zuli-name-plain"
        visible: !plate.empty && look.plain
        width: plate.width
        text: look.name
        textFormat: Text.PlainText
        font.pixelSize: look.fontSize
        font.weight: look.weight
        color: Theme.onSurface
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
    }

    Item {
        id: box
        objectName: "zuli-name-plate"
        visible: !plate.empty && !look.plain
        width: plate.width
        height: plate.height
        implicitWidth: look.padLeft + nameText.implicitWidth + look.padRight
        implicitHeight: look.padTop + nameText.implicitHeight + look.padBottom

        GlowBox {
            anchors.fill: parent
            anchors.margins: -bleed
            decoration: look.box
        }

        Item {
            id: nameArea
            x: look.padLeft
            y: look.padTop
            width: Math.max(0, box.width - look.padLeft - look.padRight)
            height: nameText.implicitHeight

            // The embossing: two sharp shadows below the name and a soft dark one.
            Text {
                visible: look.emboss
                y: 1
                width: nameArea.width
                text: nameText.text
                textFormat: Text.PlainText
                font: nameText.font
                lineHeightMode: nameText.lineHeightMode
                lineHeight: nameText.lineHeight
                wrapMode: nameText.wrapMode
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: "#B9BCC2"
                Accessible.ignored: true
            }
            Text {
                visible: look.emboss
                y: 2
                width: nameArea.width
                text: nameText.text
                textFormat: Text.PlainText
                font: nameText.font
                lineHeightMode: nameText.lineHeightMode
                lineHeight: nameText.lineHeight
                wrapMode: nameText.wrapMode
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: "#8E939B"
                Accessible.ignored: true
            }
            TextGlow {
                visible: look.emboss
                x: -bleed
                y: 3 - bleed
                width: nameArea.width + 2 * bleed
                height: nameArea.height + 2 * bleed
                text: nameText.text
                font: nameText.font
                color: "#59000000"
                blurRadius: 4
                alignment: Qt.AlignHCenter | Qt.AlignTop
            }

            Text {
                id: nameText
                objectName: "zuli-name-text"
                width: nameArea.width
                text: look.name
                textFormat: Text.PlainText
                font.pixelSize: Math.max(1, look.fontSize)
                font.weight: look.weight
                font.family: look.serif ? "serif" : Qt.application.font.family
                lineHeightMode: Text.FixedHeight
                lineHeight: look.fontSize * 1.15
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: look.color
                Accessible.ignored: true
            }
        }

        // Over the plate's lower spacing, not clipped.
        ZuliNamePlateStripe {
            objectName: "zuli-name-stripe"
            visible: look.stripe
            x: nameArea.x - look.stripeInset
            width: nameArea.width + 2 * look.stripeInset
            y: nameArea.y + nameArea.height + look.stripeBelow - look.stripeHeight
            height: look.stripeHeight
            colour1: look.stripe1
            colour2: look.stripe2
            split: look.split
            radius: 2
        }
    }
}
