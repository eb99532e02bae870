import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The app bar of a stock page pushed over the home: back arrow, title, actions.
// StockPageBar { title: …; onBack: …; actions: [HudButton {…}] }
ToolBar {
    id: bar
    property string title
    property bool canGoBack: true
    property alias actions: actionRow.data
    signal back()
    implicitHeight: 56
    background: Rectangle {
        color: Theme.barBackground
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.appBarBorder
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.rightMargin: 8
        spacing: 4
        HudIconButton {
            objectName: "page-back"
            visible: bar.canGoBack
            iconName: "arrow_back"
            iconColor: Theme.onSurface
            text: qsTr("Back")
            onClicked: bar.back()
        }
        Label {
            textFormat: Text.PlainText
            objectName: "page-title"
            Layout.fillWidth: true
            Layout.leftMargin: bar.canGoBack ? 0 : 16
            text: bar.title
            font: Theme.appBarTitle
            color: Theme.onSurface
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RowLayout {
            id: actionRow
            spacing: 4
        }
    }
}
