import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The suite's buttons at the end of the home's app bar: help, and the TALVEX apps
// with a badge counting the updates on offer. After its first frame the apps button
// starts the update check of this run.
RowLayout {
    id: row
    objectName: "zuli-apps-button"
    spacing: 0

    ZuliAppsButtonState {
        id: buttonState
        view: appsButton
    }
    Binding {
        target: buttonState.place
        property: "shown"
        value: appsButton.visible
    }

    ZuliHelpButton {}

    HudIconButton {
        id: appsButton
        objectName: "zuli-apps-open"
        iconName: "apps"
        iconColor: Theme.onSurface
        text: buttonState.tip
        onClicked: {
            const stack = navStack()
            if (stack)
                stack.push(appsPage, { stack: stack })
        }

        HudBadge {
            objectName: "zuli-apps-badge"
            visible: buttonState.count > 0
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.rightMargin: -2
            implicitHeight: 18
            text: buttonState.count
        }

        // The page goes on the app's navigation stack, above every screen.
        function navStack() {
            let item = row.parent
            while (item && item.objectName !== "nav-stack")
                item = item.parent
            return item
        }
    }

    Component {
        id: appsPage
        ZuliAppsPage {}
    }

    // "Update downloaded" (or a failed install): stays until the user restarts or dismisses it.
    Popup {
        id: notice
        objectName: "zuli-update-notice"
        parent: Overlay.overlay
        font.capitalization: Font.MixedCase
        visible: buttonState.place.notice !== ""
        closePolicy: Popup.NoAutoClose
        modal: false
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height - 16 : 0
        width: parent ? Math.min(parent.width - 32, 520) : 320
        padding: 14
        background: Rectangle {
            radius: Theme.snackRadius
            color: Theme.snackBackground
            border.color: Theme.snackBorder
            border.width: 1
        }
        contentItem: RowLayout {
            spacing: 8
            Text {
                objectName: "zuli-update-notice-text"
                Layout.fillWidth: true
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                text: buttonState.place.notice
                color: Theme.snackText
                font: Theme.bodyMedium
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            HudButton {
                objectName: "zuli-update-restart"
                visible: buttonState.place.canRestart
                kind: "text"
                text: ZuliText.rt("Restart now", I18n.appLang)
                onClicked: buttonState.place.restartNow()
            }
            HudIconButton {
                objectName: "zuli-update-dismiss"
                iconName: "close"
                text: qsTr("Close")
                onClicked: buttonState.place.dismissNotice()
            }
        }
    }
}
