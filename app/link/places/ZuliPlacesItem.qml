import QtQuick
import QtQuick.Controls
import Tillora

// One placement block, full width: its pieces one under another by its type, over
// its gradient when it has one, and a close button at the top right. Every text is
// shown as the backend sent it, as plain text.
Rectangle {
    id: place
    required property ZuliPlacesBlock block
    // True inside a strip: smaller pictures and card rows.
    property bool compact: false

    readonly property bool tinted: block.hasBackground
    readonly property color fg: tinted ? block.foreground : Theme.onSurface
    readonly property real smallGap: 8

    objectName: "zuli-place-" + block.placeId
    implicitHeight: pieces.implicitHeight + 24
    color: "transparent"
    gradient: tinted ? tint : null
    Gradient {
        id: tint
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: place.block.background1 }
        GradientStop { position: 1; color: place.block.background2 }
    }

    Column {
        id: pieces
        x: 16
        y: 12
        width: place.width - 16 - 48
        spacing: place.smallGap

        Loader {
            width: parent.width
            sourceComponent: {
                switch (place.block.kind) {
                case "image": return imageBlock
                case "video": return videoBlock
                case "countdown": return countdownBlock
                case "buttons": return buttonsBlock
                case "cards": return cardsBlock
                case "quote": return quoteBlock
                default: return textBlock
                }
            }
        }
    }

    AbstractButton {
        id: closeButton
        objectName: "zuli-place-close-" + place.block.placeId
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        width: 40
        height: 40
        Accessible.role: Accessible.Button
        Accessible.name: "Close"
        Accessible.onPressAction: clicked()
        onClicked: place.block.close()
        contentItem: HudIcon {
            name: "close"
            size: 20
            color: place.fg
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: width / 2
            color: closeButton.down ? Theme.alpha(place.fg, 0.16) : closeButton.hovered ? Theme.alpha(place.fg, 0.08) : "transparent"
        }
    }

    // The pieces several block types share; each is handed its block and colour.
    component Heading: Text {
        property ZuliPlacesBlock block
        property color fg
        visible: text !== ""
        width: parent ? parent.width : 0
        text: block ? block.title : ""
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.weight: 700
        color: fg
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    component Body: Text {
        property ZuliPlacesBlock block
        property color fg
        visible: text !== ""
        width: parent ? parent.width : 0
        text: block ? block.text : ""
        textFormat: Text.PlainText
        font: Theme.bodyMedium
        color: fg
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component LabelButton: ZuliPlacesButton {
        visible: block !== null && block.label !== ""
        text: block ? block.label : ""
        link: block ? block.url : ""
    }

    Component {
        id: textBlock
        Column {
            spacing: place.smallGap
            Heading { block: place.block; fg: place.fg }
            Body { block: place.block; fg: place.fg }
            LabelButton { block: place.block; tinted: place.tinted; foreground: place.fg }
        }
    }

    Component {
        id: imageBlock
        Column {
            spacing: place.smallGap
            Image {
                id: picture
                objectName: "zuli-place-image-" + place.block.placeId
                // Nothing shows while it loads or when it fails.
                visible: place.block.src !== "" && status === Image.Ready
                source: place.block.src
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                horizontalAlignment: Image.AlignLeft
                width: parent.width
                height: !visible ? 0 : place.compact ? 110
                        : Math.min(implicitHeight, implicitWidth > 0 ? implicitHeight * parent.width / implicitWidth : 0)
                Accessible.role: Accessible.Graphic
                Accessible.name: place.block.alt
                Accessible.ignored: place.block.alt === ""
                TapHandler {
                    enabled: place.block.link !== ""
                    onTapped: place.block.open(place.block.link)
                }
            }
            Text {
                visible: text !== ""
                width: parent.width
                text: place.block.caption
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: place.fg
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Component {
        id: videoBlock
        Column {
            ZuliPlacesButton {
                objectName: "zuli-place-video-" + place.block.placeId
                iconName: "play_arrow"
                text: place.block.videoLabel
                link: place.block.url
                block: place.block
                tinted: place.tinted
                foreground: place.fg
            }
        }
    }

    Component {
        id: countdownBlock
        Column {
            spacing: place.smallGap
            Heading { block: place.block; fg: place.fg }
            ZuliPlacesCountdown {
                objectName: "zuli-place-countdown-" + place.block.placeId
                width: parent.width
                until: place.block.until
                after: place.block.after
                colour: place.fg
            }
            LabelButton { block: place.block; tinted: place.tinted; foreground: place.fg }
        }
    }

    Component {
        id: buttonsBlock
        // Wraps onto further lines when the row is full.
        Flow {
            spacing: place.smallGap
            Repeater {
                model: place.block.buttons
                ZuliPlacesButton {
                    required property string label
                    required property string url
                    required property bool filled
                    primary: filled
                    text: label
                    link: url
                    block: place.block
                    tinted: place.tinted
                    foreground: place.fg
                }
            }
        }
    }

    Component {
        id: cardsBlock
        Column {
            spacing: place.smallGap
            Heading { block: place.block; fg: place.fg }
            ListView {
                width: parent.width
                height: place.compact ? 120 : 190
                orientation: ListView.Horizontal
                spacing: place.smallGap
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: place.block.cards
                delegate: ZuliPlacesCard {
                    height: ListView.view.height
                    block: place.block
                }
            }
        }
    }

    Component {
        id: quoteBlock
        Column {
            spacing: place.smallGap
            Text {
                width: parent.width
                text: place.block.quote
                textFormat: Text.PlainText
                font.pixelSize: 22
                font.italic: true
                color: place.fg
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                visible: text !== ""
                width: parent.width
                text: place.block.by
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: place.fg
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
