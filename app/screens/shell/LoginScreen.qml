import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The sign-in screen. Layout and bindings only; LoginScreenController holds the state.
// A glowing panel at most 440 wide, centred and scrollable over the backdrop.
Page {
    id: screen
    objectName: "login-screen"

    LoginScreenController {
        id: ctl
        session: App.session
    }

    Connections {
        target: ctl
        // The code field takes the focus as soon as the backend asks for the second step.
        function onStepChanged() {
            if (ctl.codeStep)
                codeField.field.forceActiveFocus()
        }
    }

    background: HudBackground {}

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, panel.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        HudPanel {
            id: panel
            width: Math.min(440, scroller.width - 32)
            anchors.centerIn: parent
            glow: 0.8
            padding: 22

            ColumnLayout {
                width: panel.availableWidth
                spacing: 16

                HudIcon {
                    objectName: "login-icon"
                    Layout.alignment: Qt.AlignHCenter
                    name: ctl.codeStep ? "verified_user" : "storefront"
                    size: 50
                    color: Theme.accent
                    glow: true
                    glowBlur: 18
                    glowOpacity: 0.55
                }

                HudText {
                    objectName: "login-title"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: ctl.title
                    font: Theme.titleLarge
                    Accessible.role: Accessible.Heading
                }

                HudText {
                    objectName: "login-subtitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: ctl.subtitle
                    font.pixelSize: 13
                    color: Theme.onSurfaceVariant
                }

                HudField {
                    id: codeField
                    visible: ctl.codeStep
                    Layout.fillWidth: true
                    fieldObjectName: "login-code"
                    label: qsTr("Code")
                    iconName: "pin"
                    inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                    text: ctl.code
                    field.onTextChanged: ctl.code = field.text
                    onAccepted: ctl.submit()
                }

                HudField {
                    id: userField
                    visible: !ctl.codeStep
                    Layout.fillWidth: true
                    fieldObjectName: "login-user"
                    label: qsTr("Username")
                    iconName: "person"
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: ctl.username
                    field.onTextChanged: ctl.username = field.text
                    onAccepted: passField.field.forceActiveFocus()
                }

                HudField {
                    id: passField
                    visible: !ctl.codeStep
                    Layout.fillWidth: true
                    fieldObjectName: "login-pass"
                    label: qsTr("Password")
                    iconName: "lock"
                    field.echoMode: ctl.obscure ? TextInput.Password : TextInput.Normal
                    field.passwordCharacter: "\u2022"
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    text: ctl.password
                    field.onTextChanged: ctl.password = field.text
                    onAccepted: ctl.submit()

                    trailing: HudIconButton {
                        objectName: "login-eye"
                        focusPolicy: Qt.NoFocus
                        // The open eye while the password is hidden.
                        iconName: ctl.obscure ? "visibility" : "visibility_off"
                        text: ctl.obscure ? qsTr("Show password") : qsTr("Hide password")
                        Accessible.ignored: ctl.codeStep
                        onClicked: ctl.toggleObscure()
                    }
                }

                HudText {
                    id: errorLine
                    objectName: "login-error"
                    visible: text !== ""
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: ctl.errorText
                    color: Theme.red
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

                HudText {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Forgot your password? Reset it on the website.")
                    font.pixelSize: 12
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }
}
