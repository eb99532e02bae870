import QtQuick
import QtQuick.Controls
import Tillora

// Stands in for a tab whose screen is not part of the app yet.
Item {
    id: root
    required property string tabKey
    required property int tabIndex
    required property HomeShellController shell

    Label {
        textFormat: Text.PlainText
        objectName: "tab-page-" + root.tabKey
        anchors.centerIn: parent
        text: root.shell.labels[root.tabIndex] ?? ""
        font.pixelSize: 20
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
