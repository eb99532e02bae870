import QtQuick
import Tillora

// One card of a "cards" or "slider" block: its picture (cropped to fit) or its
// icon text, its title and, without a picture, its text. A tap opens its link.
Rectangle {
    id: card
    required property string url
    required property string img
    required property string icon
    required property string title
    required property string text
    required property bool hasPicture
    required property ZuliPlacesBlock block

    width: 190
    radius: 12
    color: Theme.alpha(Theme.onSurface, 0.08)
    clip: true
    Accessible.role: Accessible.Button
    Accessible.name: title !== "" ? title : text
    Accessible.description: title !== "" ? text : ""
    Accessible.onPressAction: if (url !== "") block.open(url)

    TapHandler {
        enabled: card.url !== ""
        onTapped: card.block.open(card.url)
    }

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: 8
        spacing: 4

        Image {
            visible: card.hasPicture
            width: parent.width
            height: Math.max(0, column.height - (titleText.visible ? titleText.height + column.spacing : 0))
            source: card.img
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            opacity: status === Image.Ready ? 1 : 0
            Accessible.ignored: true
        }
        Text {
            visible: !card.hasPicture && card.icon !== ""
            text: card.icon
            textFormat: Text.PlainText
            font.pixelSize: 24
            color: Theme.onSurface
            Accessible.ignored: true
        }
        Text {
            id: titleText
            visible: card.title !== ""
            width: parent.width
            text: card.title
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: 600
            color: Theme.onSurface
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        Text {
            visible: !card.hasPicture && card.text !== ""
            width: parent.width
            text: card.text
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Theme.onSurfaceVariant
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            Accessible.ignored: true
        }
    }
}
