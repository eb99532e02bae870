import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The suite apps page: share this app's details with the other TALVEX apps, this
// app's update state, and the suite's other apps by section, each opening its web page.
Page {
    id: page
    objectName: "zuli-apps-page"
    // The navigation stack it was pushed on, if any.
    property var stack: null
    readonly property ZuliAppsPageState controller: appsState

    ZuliAppsPageState {
        id: appsState
    }
    Component.onCompleted: appsState.start()

    header: StockPageBar {
        title: ZuliText.rt("TALVEX apps", I18n.appLang)
        canGoBack: page.stack !== null
        onBack: page.stack.pop()
    }

    HudBackground {
        anchors.fill: parent
    }

    BusyIndicator {
        objectName: "zuli-apps-loading"
        anchors.centerIn: parent
        visible: !appsState.loaded
        running: visible
        Accessible.name: ZuliText.rt("TALVEX apps", I18n.appLang)
    }

    ListView {
        id: list
        objectName: "zuli-apps-list"
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        clip: true
        visible: appsState.loaded
        model: appsState.apps
        cacheBuffer: 2000

        header: Column {
            width: list.width
            spacing: 12
            bottomPadding: 8

            // Shares the profile with the other TALVEX apps on this device.
            HudCard {
                objectName: "zuli-apps-profile"
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 10
                    RowLayout {
                        width: parent.width
                        spacing: 8
                        HudIcon {
                            name: "hub"
                            color: Theme.primary
                        }
                        ZuliPlainText {
                            Layout.fillWidth: true
                            text: ZuliText.rt("Connect my TALVEX apps", I18n.appLang)
                            font: Theme.titleMedium
                            Accessible.role: Accessible.Heading
                        }
                    }
                    ZuliPlainText {
                        width: parent.width
                        text: ZuliText.rt("Shares these details with every TALVEX app on this device, so you enter them once.", I18n.appLang)
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    Flow {
                        width: parent.width
                        spacing: 6
                        visible: appsState.chips.count > 0
                        Repeater {
                            model: appsState.chips
                            delegate: Rectangle {
                                id: chip
                                required property string key
                                required property string text
                                objectName: "zuli-apps-chip-" + key
                                implicitWidth: Math.min(list.width - 40, chipText.implicitWidth + 20)
                                implicitHeight: chipText.implicitHeight + 10
                                radius: Theme.chipRadius
                                color: Theme.chipBackground
                                border.color: Theme.outline
                                border.width: 1
                                Accessible.role: Accessible.StaticText
                                Accessible.name: chip.text
                                Text {
                                    id: chipText
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    width: Math.min(implicitWidth, chip.width - 20)
                                    text: chip.text
                                    color: Theme.onSurface
                                    font.pixelSize: 13
                                    elide: Text.ElideRight
                                    Accessible.ignored: true
                                }
                            }
                        }
                    }
                    ZuliPlainText {
                        objectName: "zuli-apps-nothing-to-share"
                        width: parent.width
                        visible: appsState.chips.count === 0
                        text: ZuliText.rt("Nothing to share yet — fill in your details in this app first.", I18n.appLang)
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                    HudButton {
                        id: connectButton
                        objectName: "zuli-apps-connect"
                        text: ZuliText.rt("Connect", I18n.appLang)
                        enabled: appsState.canConnect
                        leftPadding: 44
                        onClicked: appsState.share()
                        HudIcon {
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !appsState.connecting
                            name: "link"
                            size: 18
                            color: Theme.onPrimary
                            opacity: connectButton.enabled ? 1 : 0.45
                        }
                        BusyIndicator {
                            objectName: "zuli-apps-connecting"
                            anchors.left: parent.left
                            anchors.leftMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            padding: 0
                            visible: appsState.connecting
                            running: visible
                            Accessible.ignored: true
                        }
                    }
                }
            }

            // This app's update state.
            HudCard {
                objectName: "zuli-apps-updates"
                width: parent.width
                Column {
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        width: parent.width
                        spacing: 8
                        HudIcon {
                            name: "system_update"
                            color: Theme.primary
                        }
                        ZuliPlainText {
                            Layout.fillWidth: true
                            text: ZuliText.rt("Updates", I18n.appLang)
                            font: Theme.titleMedium
                            Accessible.role: Accessible.Heading
                        }
                        BusyIndicator {
                            objectName: "zuli-apps-checking"
                            Layout.preferredWidth: 18
                            Layout.preferredHeight: 18
                            padding: 0
                            visible: appsState.checking
                            running: visible
                            Accessible.ignored: true
                        }
                        HudIconButton {
                            objectName: "zuli-apps-check-again"
                            visible: !appsState.checking
                            iconName: "refresh"
                            text: ZuliText.rt("Check again", I18n.appLang)
                            onClicked: appsState.checkAgain()
                        }
                    }
                    Repeater {
                        model: appsState.updates
                        delegate: RowLayout {
                            id: updateRow
                            required property string key
                            required property string emoji
                            required property string title
                            required property bool offer
                            required property string detail
                            objectName: "zuli-apps-update-" + key
                            width: parent.width
                            spacing: 12
                            Text {
                                textFormat: Text.PlainText
                                visible: updateRow.emoji !== ""
                                text: updateRow.emoji
                                font.pixelSize: 24
                                Accessible.ignored: true
                            }
                            Column {
                                Layout.fillWidth: true
                                ZuliPlainText {
                                    width: parent.width
                                    text: updateRow.title
                                    font.weight: 600
                                }
                                ZuliPlainText {
                                    objectName: "zuli-apps-update-detail-" + updateRow.key
                                    width: parent.width
                                    text: updateRow.detail
                                    color: Theme.onSurfaceVariant
                                    font.pixelSize: 12
                                }
                            }
                            HudIcon {
                                objectName: "zuli-apps-up-to-date-" + updateRow.key
                                visible: !updateRow.offer
                                name: "check_circle"
                                color: Theme.green
                            }
                            HudButton {
                                objectName: "zuli-apps-update-button-" + updateRow.key
                                visible: updateRow.offer
                                text: ZuliText.rt("Update", I18n.appLang)
                                onClicked: appsState.update(updateRow.key)
                            }
                        }
                    }
                    ZuliPlainText {
                        objectName: "zuli-apps-all-up-to-date"
                        width: parent.width
                        visible: appsState.allUpToDate
                        text: ZuliText.rt("All your TALVEX apps are up to date.", I18n.appLang)
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
            }
        }

        // A section header, or one app's tile that opens its web page.
        delegate: Loader {
            id: entry
            required property int index
            required property string key
            required property string kind
            required property string emoji
            required property string title
            required property string text
            required property int count
            width: list.width
            sourceComponent: kind === "section" ? sectionHeader : appTile

            Component {
                id: sectionHeader
                Column {
                    objectName: "zuli-apps-section-" + entry.key
                    spacing: 2
                    topPadding: 8
                    RowLayout {
                        width: entry.width
                        spacing: 8
                        Text {
                            textFormat: Text.PlainText
                            text: entry.emoji
                            font.pixelSize: 20
                            Accessible.ignored: true
                        }
                        ZuliPlainText {
                            text: entry.title
                            font: Theme.titleMedium
                            Accessible.role: Accessible.Heading
                        }
                        Rectangle {
                            implicitWidth: Math.max(implicitHeight, countText.implicitWidth + 14)
                            implicitHeight: countText.implicitHeight + 6
                            radius: height / 2
                            color: Theme.alpha(Theme.primary, 0.22)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: countText.text
                            Text {
                                id: countText
                                objectName: "zuli-apps-section-count-" + entry.key
                                textFormat: Text.PlainText
                                anchors.centerIn: parent
                                text: String(entry.count)
                                font.pixelSize: 12
                                color: Theme.primary
                                Accessible.ignored: true
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                    ZuliPlainText {
                        width: entry.width - 28
                        x: 28
                        text: entry.text
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 12
                    }
                }
            }

            Component {
                id: appTile
                AbstractButton {
                    id: tile
                    objectName: "zuli-apps-app-" + entry.key
                    text: entry.title
                    Accessible.role: Accessible.Button
                    Accessible.name: entry.title
                    Accessible.description: entry.text
                    Accessible.onPressAction: tile.clicked()
                    onClicked: appsState.open(entry.key)
                    padding: 14
                    background: Rectangle {
                        color: tile.down ? Theme.alpha(Theme.primary, 0.12) : Theme.cardColor
                        radius: Theme.cardRadius
                        border.color: Theme.cardBorder
                        border.width: 1
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            text: entry.emoji
                            font.pixelSize: 28
                            Accessible.ignored: true
                        }
                        Column {
                            Layout.fillWidth: true
                            ZuliPlainText {
                                width: parent.width
                                text: entry.title
                                font.weight: 700
                            }
                            ZuliPlainText {
                                width: parent.width
                                text: entry.text
                                color: Theme.onSurfaceVariant
                                font.pixelSize: 12
                            }
                        }
                        HudIcon {
                            name: "open_in_new"
                            size: 20
                        }
                    }
                }
            }
        }
    }

    // The update started here: its download progress; only its end or "Cancel" closes it.
    Dialog {
        id: progressDialog
        objectName: "zuli-apps-progress"
        modal: true
        font.capitalization: Font.MixedCase
        visible: appsState.place.progressOpen
        closePolicy: Popup.NoAutoClose
        anchors.centerIn: Overlay.overlay
        width: Math.min(360, page.width - 48)
        padding: 20
        background: Rectangle {
            color: Theme.surface
            radius: Theme.dialogRadius
            border.color: Theme.dialogBorder
            border.width: 1
        }
        header: ZuliPlainText {
            text: appsState.place.progressTitle
            font: Theme.titleLarge
            leftPadding: 20
            rightPadding: 20
            topPadding: 20
            Accessible.role: Accessible.Heading
        }
        contentItem: Column {
            spacing: 12
            ZuliPlainText {
                objectName: "zuli-apps-progress-text"
                width: parent.width
                text: appsState.place.progressText
            }
            ProgressBar {
                objectName: "zuli-apps-progress-bar"
                width: parent.width
                indeterminate: appsState.place.progress < 0
                value: Math.max(0, appsState.place.progress)
                Accessible.name: appsState.place.progressText
            }
            Item {
                width: parent.width
                height: cancelButton.implicitHeight
                HudButton {
                    id: cancelButton
                    objectName: "zuli-apps-progress-cancel"
                    anchors.right: parent.right
                    kind: "text"
                    text: ZuliText.rt("Cancel", I18n.appLang)
                    onClicked: appsState.place.cancelProgress()
                }
            }
        }
    }
}
