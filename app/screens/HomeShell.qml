import QtQuick
import QtQuick.Controls
import Tillora

Page {
    objectName: "home-shell"
    header: ToolBar {
        Label {
            anchors.centerIn: parent
            text: App.session.businessName !== "" ? App.session.businessName : qsTr("TALVEX Business")
        }
    }
}
