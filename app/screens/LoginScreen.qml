import QtQuick
import QtQuick.Controls
import Tillora

Page {
    objectName: "login-screen"
    Label {
        anchors.centerIn: parent
        text: qsTr("TALVEX Business")
    }
}
