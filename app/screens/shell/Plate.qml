import QtQuick
import Tillora

// The store's name plate in the app bar: loads the store's design when the slug
// changes; scaled down (never up) to fit, aligned left and centred vertically.
Item {
    id: plate
    // The store's slug ("" counts as "root") and the name to show.
    property string slug
    property string name
    implicitHeight: namePlate.implicitHeight

    PlateState {
        slug: plate.slug
    }

    ZuliNamePlate {
        id: namePlate
        objectName: "home-title"
        plateScale: 0.8
        text: plate.name
        width: implicitWidth
        height: implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        transformOrigin: Item.Left
        scale: Math.min(1, plate.width / Math.max(1, implicitWidth), plate.height / Math.max(1, implicitHeight))
    }
}
