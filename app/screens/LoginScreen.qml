import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tillora

// The sign-in screen. Layout and bindings only; LoginScreenController holds the state.
// Theme hook: the backdrop (HudBackground), the glowing panel (HudPanel, glow 0.8) and
// the icons (storefront / shield with tick, person, lock, PIN) come from app/ui and
// app/theme; the page background, `panel` and `headIcon` are where they go.
Page {
    id: screen
    objectName: "login-screen"
    Material.theme: Material.Dark
    Material.accent: "#FB923C"

    LoginScreenController {
        id: ctl
        session: App.session
    }

    Connections {
        target: ctl
        // The code field takes the focus as soon as the backend asks for the second step.
        function onStepChanged() {
            if (ctl.codeStep)
                codeField.forceActiveFocus()
        }
    }

    // The backdrop (theme hook: HudBackground).
    background: Rectangle {
        color: "#0B1020"
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, panel.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Pane {
            id: panel
            width: Math.min(440, scroller.width - 32)
            anchors.centerIn: parent
            padding: 24
            Material.elevation: 6
            Material.background: "#141B2D"

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: 22

                Label {
                    id: headIcon
                    textFormat: Text.PlainText
                    objectName: "login-icon"
                    Layout.alignment: Qt.AlignHCenter
                    // Placeholder glyphs until the icon font is shared: a shield, a shop.
                    text: ctl.codeStep ? "\u26E8" : "\u2302"
                    color: "#FB923C"
                    font.pixelSize: 50
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "login-title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: ctl.title
                    font.pixelSize: 24
                    font.weight: Font.DemiBold
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "login-subtitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: ctl.subtitle
                    font.pixelSize: 13
                    opacity: 0.7
                }

                TextField {
                    id: codeField
                    objectName: "login-code"
                    visible: ctl.codeStep
                    Layout.fillWidth: true
                    placeholderText: qsTr("Code")
                    inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText
                    text: ctl.code
                    onTextChanged: ctl.code = text
                    onAccepted: ctl.submit()
                }

                TextField {
                    id: userField
                    objectName: "login-user"
                    visible: !ctl.codeStep
                    Layout.fillWidth: true
                    placeholderText: qsTr("Username")
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: ctl.username
                    onTextChanged: ctl.username = text
                    onAccepted: passField.forceActiveFocus()
                }

                TextField {
                    id: passField
                    objectName: "login-pass"
                    visible: !ctl.codeStep
                    Layout.fillWidth: true
                    placeholderText: qsTr("Password")
                    echoMode: ctl.obscure ? TextInput.Password : TextInput.Normal
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    rightPadding: eye.width + 4
                    text: ctl.password
                    onTextChanged: ctl.password = text
                    onAccepted: ctl.submit()

                    ToolButton {
                        id: eye
                        objectName: "login-eye"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 40
                        height: 40
                        focusPolicy: Qt.NoFocus
                        onClicked: ctl.toggleObscure()
                        // An open eye while the password is hidden, a struck-out one while it shows.
                        contentItem: Canvas {
                            property bool open: ctl.obscure
                            onOpenChanged: requestPaint()
                            onPaint: {
                                const g = getContext("2d")
                                g.reset()
                                g.strokeStyle = "#B8C2D9"
                                g.fillStyle = "#B8C2D9"
                                g.lineWidth = 1.8
                                const cx = width / 2, cy = height / 2
                                g.beginPath()
                                g.moveTo(cx - 10, cy)
                                g.quadraticCurveTo(cx, cy - 9, cx + 10, cy)
                                g.quadraticCurveTo(cx, cy + 9, cx - 10, cy)
                                g.stroke()
                                g.beginPath()
                                g.arc(cx, cy, 3, 0, 2 * Math.PI)
                                g.fill()
                                if (!open) {
                                    g.beginPath()
                                    g.moveTo(cx - 9, cy + 8)
                                    g.lineTo(cx + 9, cy - 8)
                                    g.stroke()
                                }
                            }
                        }
                    }
                }

                Label {
                    id: errorLine
                    objectName: "login-error"
                    visible: text !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    // Backend texts are never interpreted as markup.
                    textFormat: Text.PlainText
                    text: ctl.errorText
                    color: "#FF4D6D"
                    font.weight: Font.DemiBold
                }

                HudButton {
                    id: go
                    objectName: "login-go"
                    Layout.fillWidth: true
                    enabled: !ctl.busy
                    text: ctl.busy ? "" : ctl.actionText
                    Accessible.name: ctl.actionText
                    onClicked: ctl.submit()

                    BusyIndicator {
                        objectName: "login-busy"
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        padding: 0
                        running: ctl.busy
                        visible: ctl.busy
                    }
                }

                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Forgot your password? Reset it on the website.")
                    font.pixelSize: 12
                    opacity: 0.7
                }
            }
        }
    }
}
