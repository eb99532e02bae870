pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The sale-complete page: whether the store has the bill, the total, the change to
// give and the receipt. "Next bill" closes it.
Page {
    id: page
    objectName: "bill-done"
    required property BillDoneScreenController done
    // The till that opened it, and the navigation stack it was pushed on, if any.
    property TillScreenController till: null
    property var stack: null

    // The page is gone: its controller may go too.
    Component.onDestruction: if (page.till && page.done) page.till.billDoneClosed(page.done)
    // The till went away with its sale: so does this page.
    onDoneChanged: if (!page.done && page.stack && page.stack.currentItem === page) page.stack.pop()

    Connections {
        target: page.done
        function onCloseRequested() {
            if (page.stack && page.stack.currentItem === page)
                page.stack.pop()
        }
        function onSnack(text) {
            Snack.show(text)
        }
    }

    header: ToolBar {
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
        HudText {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Sale complete")
            font: Theme.appBarTitle
            Accessible.role: Accessible.Heading
        }
    }

    HudBackground {
        anchors.fill: parent
    }

    Flickable {
        anchors.fill: parent
        visible: !!page.done
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: Math.min(480, page.width - 32)
            x: (page.width - width) / 2
            y: 24
            spacing: 14

            HudIcon {
                Layout.alignment: Qt.AlignHCenter
                name: page.done?.sent ? "check_circle" : "cloud_off"
                size: 72
                color: page.done?.sent ? Theme.green : Theme.amber
                glow: true
            }
            HudText {
                objectName: "done-title"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.done?.title ?? ""
                color: Theme.onSurface
                font: Theme.titleLarge
                wrapMode: Text.WordWrap
            }
            HudText {
                objectName: "done-wait"
                visible: text !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.done?.waitLine ?? ""
                color: Theme.onSurfaceVariant
                font: Theme.bodyMedium
                wrapMode: Text.WordWrap
            }
            GlowText {
                objectName: "done-total"
                Layout.alignment: Qt.AlignHCenter
                text: page.done?.totalText ?? ""
                size: 38
            }
            HudText {
                objectName: "done-change"
                visible: text !== ""
                Layout.alignment: Qt.AlignHCenter
                text: page.done?.changeText ?? ""
                color: Theme.green
                font.pixelSize: 22
                font.weight: 800
            }
            HudButton {
                objectName: "done-print"
                Layout.fillWidth: true
                Layout.preferredHeight: 50
                enabled: !(page.done?.printing ?? false)
                iconName: "print"
                text: page.done?.printLabel ?? ""
                onClicked: page.done.print()
            }
            HudButton {
                objectName: "done-shop-print"
                visible: page.done?.canPrintAtShop ?? false
                kind: "outlined"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                iconName: "store"
                text: qsTr("Print at the shop")
                onClicked: page.done.printAtShop()
            }
            HudText {
                objectName: "done-shop-auto"
                visible: text !== ""
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: page.done?.shopAutoLine ?? ""
                color: Theme.onSurfaceVariant
                font.pixelSize: 12
                wrapMode: Text.WordWrap
            }
            HudButton {
                kind: "outlined"
                Layout.fillWidth: true
                Layout.preferredHeight: 48
                iconName: "share"
                text: qsTr("Share receipt")
                onClicked: page.done.share()
            }
            HudButton {
                objectName: "done-next"
                Layout.fillWidth: true
                Layout.preferredHeight: 56
                kind: "tonal"
                iconName: "add_shopping_cart"
                iconSize: 22
                text: qsTr("Next bill")
                font.pixelSize: 17
                font.weight: 800
                onClicked: page.done.next()
            }
        }
    }
}
