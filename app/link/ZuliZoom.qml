import QtQuick

// Wraps the whole navigation stack; the suite link's zoom and placements live here.
Item {
    id: zoom
    default property alias content: holder.data
    Item {
        id: holder
        anchors.fill: parent
    }
}
