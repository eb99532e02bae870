pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tillora

// The owner's Insights tab: period chips, the question box, the answer panel, what
// needs attention and the topic areas. Pull down to load again.
Item {
    id: page
    objectName: "insights-screen"
    readonly property alias controller: ins

    InsightsScreenController {
        id: ins
        onClearFocus: page.forceActiveFocus()
    }
    Component.onCompleted: ins.start()

    // A metric tile; `tile` is a map of InsightsScreenController.tile.
    component Tile: Rectangle {
        id: tileBox
        required property var tile
        radius: 12
        color: Theme.alpha(Theme.surface, 0.35)
        implicitHeight: tileColumn.implicitHeight + 20
        ColumnLayout {
            id: tileColumn
            x: 10
            y: 10
            width: parent.width - 20
            spacing: 2
            HudText { Layout.fillWidth: true; text: tileBox.tile.label; color: Theme.muted; font: Theme.labelMedium; maximumLineCount: 2; wrapMode: Text.WordWrap; elide: Text.ElideRight }
            HudText { Layout.fillWidth: true; text: tileBox.tile.now; color: Theme.onSurface; font.pixelSize: Theme.titleMedium.pixelSize; font.weight: 800 }
            HudText {
                visible: tileBox.tile.change !== ""
                text: tileBox.tile.change
                color: tileBox.tile.good ? Theme.green : Theme.red
                font.pixelSize: 12
                font.weight: 700
            }
            HudText { Layout.fillWidth: true; text: tileBox.tile.was; color: Theme.onSurface; font: Theme.labelMedium }
            HudText { Layout.fillWidth: true; visible: tileBox.tile.bench !== ""; text: tileBox.tile.bench; color: Theme.muted; font: Theme.labelMedium; wrapMode: Text.WordWrap }
            HudText {
                Layout.fillWidth: true
                visible: tileBox.tile.place !== ""
                text: tileBox.tile.place
                color: tileBox.tile.placeBelow ? Theme.amber : Theme.green
                font.pixelSize: 11
                font.weight: 700
                wrapMode: Text.WordWrap
            }
        }
    }

    // A finding card; `finding` is a map of InsightsScreenController.finding.
    component Finding: Rectangle {
        id: card
        required property var finding
        objectName: "ins-f-" + finding.key
        implicitHeight: findingColumn.implicitHeight + 20
        radius: 8
        color: Theme.alpha(finding.color, 0.06)
        Rectangle { width: 4; height: parent.height; color: card.finding.color }
        ColumnLayout {
            id: findingColumn
            x: 14
            y: 10
            width: parent.width - 24
            spacing: 4
            Rectangle {
                implicitWidth: levelText.implicitWidth + 12
                implicitHeight: levelText.implicitHeight + 4
                radius: 6
                color: Theme.alpha(card.finding.color, 0.15)
                HudText { id: levelText; anchors.centerIn: parent; text: card.finding.levelText; color: card.finding.color; font.pixelSize: 11; font.weight: 700 }
            }
            HudText { Layout.fillWidth: true; text: card.finding.title; color: Theme.onSurface; font.weight: 600; font.pixelSize: Theme.bodyLarge.pixelSize; wrapMode: Text.WordWrap }
            HudText { Layout.fillWidth: true; text: card.finding.step; color: Theme.onSurface; font: Theme.bodyMedium; wrapMode: Text.WordWrap }
            HudText {
                objectName: "ins-task-" + card.finding.key
                visible: card.finding.task
                text: "🗂 " + qsTr("In the worklist")
                color: Theme.muted
                font: Theme.bodyMedium
            }
            Flow {
                Layout.fillWidth: true
                spacing: 4
                HudButton { kind: "text"; tone: Theme.onSurface; iconName: "arrow_forward"; text: qsTr("Open"); onClicked: ins.openPath(card.finding.url) }
                HudButton { objectName: "ins-done-" + card.finding.key; kind: "text"; tone: Theme.onSurface; iconName: "check"; text: qsTr("Done"); onClicked: ins.tapAct(card.finding.key, "done") }
                HudButton { objectName: "ins-hide-" + card.finding.key; kind: "text"; tone: Theme.onSurface; iconName: "visibility_off"; text: qsTr("Hide for 7 days"); onClicked: ins.tapAct(card.finding.key, "hide") }
            }
        }
    }

    component Chip: HudChip {
        id: exampleChip
        font.pixelSize: 12
        onClicked: ins.askExample(exampleChip.text)
    }

    ListView {
        id: list
        objectName: "insights-list"
        anchors.fill: parent
        model: 1
        boundsBehavior: Flickable.DragAndOvershootBounds
        onDragEnded: if (contentY < -80) ins.refresh()
        delegate: ColumnLayout {
            width: list.width
            spacing: 12

            // The period chips.
            Row {
                Layout.topMargin: 12
                Layout.leftMargin: 16
                spacing: 8
                Repeater {
                    model: ins.periods
                    delegate: HudChip {
                        required property var row
                        objectName: row.key
                        checkable: true
                        checked: row.selected
                        text: row.label
                        onClicked: ins.chooseDays(row.days)
                    }
                }
            }

            // The question box.
            SectionCard {
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                title: qsTr("Ask about your numbers")
                icon: "help"
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        TextField {
                            id: questionField
                            objectName: "ins-q"
                            Layout.fillWidth: true
                            maximumLength: 200
                            text: ins.question
                            Accessible.name: ins.hint
                            EnterKey.type: Qt.EnterKeySearch
                            onTextEdited: ins.question = text
                            onAccepted: ins.tapAsk()
                            // The hint is drawn here as plain text; the style's placeholder reads markup.
                            HudText {
                                objectName: "ins-q-hint"
                                x: questionField.leftPadding
                                y: questionField.topPadding
                                width: questionField.availableWidth
                                height: questionField.availableHeight
                                visible: questionField.length === 0 && questionField.preeditText === ""
                                text: ins.hint
                                font: questionField.font
                                color: Theme.onSurfaceVariant
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                Accessible.ignored: true
                            }
                        }
                        HudButton {
                            objectName: "ins-ask"
                            enabled: !ins.busy
                            text: ins.busy ? "" : qsTr("Ask")
                            onClicked: ins.tapAsk()
                            BusyIndicator {
                                anchors.centerIn: parent
                                width: 16
                                height: 16
                                padding: 0
                                visible: ins.busy
                                running: visible
                            }
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        visible: ins.showExamples
                        spacing: 6
                        Repeater {
                            model: ins.showExamples ? ins.examples : []
                            delegate: Chip { required property string modelData; text: modelData }
                        }
                    }
                }
            }

            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: !ins.loaded && ins.error === ""
                running: visible
            }
            HudText {
                objectName: "ins-error"
                Layout.fillWidth: true
                Layout.margins: 16
                visible: ins.error !== ""
                text: ins.error
                color: Theme.onSurface
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            // The answer panel.
            HudPanel {
                id: answerPanel
                objectName: "ins-answer"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                visible: ins.loaded && ins.hasAnswer
                glow: 0.4
                tint: "#FB923C"
                padding: 14
                ColumnLayout {
                    width: answerPanel.availableWidth
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        HudText { Layout.fillWidth: true; text: "💬 " + (ins.answer.question || ""); color: Theme.onSurface; font.pixelSize: Theme.titleMedium.pixelSize; font.weight: 700; wrapMode: Text.WordWrap }
                        HudIconButton { objectName: "ins-answer-close"; iconName: "close"; text: qsTr("Close"); onClicked: ins.closeAnswer() }
                    }
                    HudText {
                        Layout.fillWidth: true
                        visible: ins.hasAnswer && !ins.answer.matched
                        text: qsTr("I could not tell which number you mean. Try one of these:")
                        color: Theme.onSurface
                        wrapMode: Text.WordWrap
                    }
                    Flow {
                        Layout.fillWidth: true
                        visible: ins.hasAnswer && !ins.answer.matched
                        spacing: 6
                        Repeater {
                            model: ins.hasAnswer && !ins.answer.matched ? ins.examples : []
                            delegate: Chip { required property string modelData; text: modelData }
                        }
                    }
                    ResponsiveGrid {
                        Layout.fillWidth: true
                        columnWidth: 150
                        gap: 12
                        visible: (ins.answer.cards || []).length > 0
                        Repeater {
                            model: ins.answer.cards || []
                            delegate: Tile { required property var modelData; tile: modelData }
                        }
                    }
                    // The table: first column 3 shares, the others 2 each. Its lines and
                    // cells stand in positioners, never straight in a layout.
                    Column {
                        id: table
                        readonly property var listData: ins.answer.list || null
                        Layout.fillWidth: true
                        visible: listData !== null
                        spacing: 4
                        RowsModel {
                            id: tableRows
                            values: table.listData ? [table.listData.heads].concat(table.listData.rows) : []
                        }
                        HudText { text: table.listData ? table.listData.title : ""; color: Theme.onSurface; font.pixelSize: Theme.titleMedium.pixelSize; font.weight: 700 }
                        Repeater {
                            model: tableRows
                            delegate: Column {
                                id: tableLine
                                required property var row
                                required property int index
                                // The width of one share.
                                readonly property real share: table.width / Math.max(1, 1 + 2 * row.length)
                                width: table.width
                                Row {
                                    Repeater {
                                        model: tableLine.row
                                        delegate: HudText {
                                            required property string modelData
                                            required property int index
                                            width: (index === 0 ? 3 : 2) * tableLine.share
                                            text: modelData
                                            horizontalAlignment: index === 0 ? Text.AlignLeft : Text.AlignRight
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                            color: tableLine.index === 0 ? Theme.muted : Theme.onSurface
                                            font: tableLine.index === 0 ? Theme.labelMedium : Theme.bodyMedium
                                        }
                                    }
                                }
                                Rectangle { visible: tableLine.index === 0; width: tableLine.width; height: 1; color: Theme.alpha(Theme.onSurface, 0.12) }
                            }
                        }
                    }
                    Column {
                        id: answerFindings
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: ins.answerFindings
                            delegate: Finding { required property var row; finding: row; width: answerFindings.width }
                        }
                    }
                }
            }

            // What needs attention.
            SectionCard {
                objectName: "ins-attention"
                Layout.fillWidth: true
                Layout.leftMargin: 12
                Layout.rightMargin: 12
                visible: ins.loaded
                title: qsTr("What needs attention")
                icon: "search"
                trailing: HudText { text: ins.findings.count; color: Theme.onSurface; font: Theme.titleMedium }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    HudText {
                        objectName: "ins-nothing"
                        visible: ins.findings.count === 0
                        text: "✅ " + qsTr("Nothing needs attention right now.")
                        color: Theme.green
                        wrapMode: Text.WordWrap
                    }
                    Column {
                        id: findingsColumn
                        Layout.fillWidth: true
                        spacing: 8
                        Repeater {
                            model: ins.findings
                            delegate: Finding { required property var row; finding: row; width: findingsColumn.width }
                        }
                    }
                }
            }

            // The topic areas; open or closed stays across reloads by key.
            Column {
                id: enhancers
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    model: ins.enhancers
                    delegate: HudPanel {
                        id: enh
                        required property var row
                        readonly property bool expanded: openEnhancers.keys.indexOf(row.key) >= 0
                        objectName: "ins-enh-" + row.key
                        x: 12
                        width: enhancers.width - 24
                        glow: 0.3
                        padding: 12
                        ColumnLayout {
                            width: enh.availableWidth
                            spacing: 8
                            ItemDelegate {
                                objectName: "ins-enh-head-" + enh.row.key
                                Layout.fillWidth: true
                                onClicked: openEnhancers.toggle(enh.row.key)
                                contentItem: RowLayout {
                                    spacing: 12
                                    HudText { text: enh.row.icon; font.pixelSize: 22; color: Theme.onSurface }
                                    ColumnLayout {
                                        Layout.fillWidth: true
                                        spacing: 2
                                        HudText { Layout.fillWidth: true; text: enh.row.name; color: Theme.onSurface; font.pixelSize: Theme.titleMedium.pixelSize; font.weight: 800 }
                                        HudText { Layout.fillWidth: true; text: enh.row.about; color: Theme.muted; font: Theme.bodyMedium; maximumLineCount: 3; elide: Text.ElideRight; wrapMode: Text.WordWrap }
                                    }
                                    HudIcon { name: enh.expanded ? "expand_less" : "expand_more" }
                                }
                            }
                            ResponsiveGrid {
                                Layout.fillWidth: true
                                visible: enh.expanded
                                columnWidth: 150
                                gap: 12
                                Repeater {
                                    model: enh.expanded ? enh.row.cards : []
                                    delegate: Tile { required property var modelData; tile: modelData }
                                }
                            }
                            Column {
                                id: enhFindings
                                Layout.fillWidth: true
                                spacing: 8
                                RowsModel {
                                    id: enhFindingRows
                                    keyField: "key"
                                    values: enh.expanded ? enh.row.findings : []
                                }
                                Repeater {
                                    model: enhFindingRows
                                    delegate: Finding { required property var row; finding: row; width: enhFindings.width }
                                }
                            }
                            HudButton {
                                Layout.alignment: Qt.AlignRight
                                visible: enh.expanded
                                kind: "text"
                                iconName: "open_in_new"
                                text: qsTr("Lists and targets on the website")
                                onClicked: ins.openEnhancer(enh.row.key)
                            }
                        }
                    }
                }
            }

            HudButton {
                objectName: "ins-website"
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 16
                visible: ins.loaded
                kind: "text"
                iconName: "open_in_new"
                text: qsTr("Open on the website")
                onClicked: ins.openWebsite()
            }
        }
    }

    // The keys of the open topic areas.
    QtObject {
        id: openEnhancers
        property var keys: []
        function toggle(key) {
            const at = keys.indexOf(key)
            const next = keys.slice()
            if (at >= 0)
                next.splice(at, 1)
            else
                next.push(key)
            keys = next
        }
    }
}
