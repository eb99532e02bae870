import QtQuick
import Tillora

// The app bar's plate in a bar of 56, and a large name plate for its stripe.
Rectangle {
    color: "black"
    property alias bar: bar

    Item {
        id: bar
        width: 600
        height: 56
        Plate {
            objectName: "plate"
            anchors.fill: parent
            slug: ""
            name: "Asha Kirana Store"
        }
    }

    ZuliNamePlate {
        objectName: "big"
        x: 20
        y: 80
        plateScale: 3
        text: "SHOP"
    }
}
