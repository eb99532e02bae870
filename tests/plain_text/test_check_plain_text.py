#!/usr/bin/env python3
"""Runs the markup check on small QML files and compares its verdict with a table."""
import os
import subprocess
import sys
import tempfile

CHECK = sys.argv[1]

# (what the case is, QML body inside an Item, the check must fail)
CASES = [
    ("model text without the plain format", 'Text { text: model.name }', True),
    ("model text on a Label", 'Label {\n    text: modelData.customer\n}', True),
    ("plain format set", 'Text {\n    text: model.name\n    textFormat: Text.PlainText\n}', False),
    ("plain format on one line", 'Text { textFormat: Text.PlainText; text: model.name }', False),
    ("rich format asked for", 'Text { text: model.name; textFormat: Text.RichText }', True),
    ("styled format asked for", 'Text { text: model.name; textFormat: Text.StyledText }', True),
    ("literal", 'Text { text: "Payment" }', False),
    ("translated literal", 'Text { text: qsTr("Payment") }', False),
    ("joined literals", "Text { text: qsTr(\"Open\") + ' \u2192' }", False),
    ("translation joined with outside text", 'Text { text: qsTr("Bill No.") + " " + bill.no }', True),
    ("expression over several lines",
     'Text {\n    text: screen.busy\n        ? qsTr("Wait")\n        : screen.name\n    color: "red"\n}', True),
    ("no text at all", 'Text { color: "red" }', False),
    ("TextArea with outside text", 'TextArea { text: note.body }', True),
    ("TextEdit in plain format", 'TextEdit { text: task.title; textFormat: TextEdit.PlainText }', False),
    ("placeholder from outside", 'TextField { placeholderText: screen.hint }', True),
    ("literal placeholder", 'TextField { placeholderText: qsTr("Name or mobile"); text: model.name }', False),
    ("button label from outside", 'Button { text: model.label }', True),
    ("button with its own content", 'Button { text: model.label; contentItem: Text { text: "x" } }', False),
    ("check box label from outside", 'CheckBox {\n    text: screen.lateLabel\n}', True),
    ("drop-down with the style's delegate", 'ComboBox { model: people; textRole: "name" }', True),
    ("attached tool tip from outside", 'Item { ToolTip.text: model.name }', True),
    ("dialog title from outside", 'Dialog { title: model.name }', True),
    ("text in a comment only", '// Text { text: model.name }\nItem { }', False),
    ("nested object inside a plain text", 'Text {\n    textFormat: Text.PlainText\n    text: a.b\n    Rectangle { }\n}', False),
    ("inline component over Text", 'component Small: Text { font.pixelSize: 12 }', True),
    ("inline component in plain format", 'component Small: Text { textFormat: Text.PlainText }', False),
]


def verdict(body):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "Planted.qml")
        with open(path, "w", encoding="utf-8") as f:
            f.write("import QtQuick\nimport QtQuick.Controls\n\nItem {\n%s\n}\n" % body)
        run = subprocess.run([sys.executable, CHECK, path], capture_output=True, text=True)
        return run.returncode, run.stdout


def main():
    wrong = 0
    for name, body, must_fail in CASES:
        code, out = verdict(body)
        if code not in (0, 1) or (code == 1) != must_fail:
            wrong += 1
            print("WRONG: %s: exit %d, expected %s\n%s" % (name, code, "failure" if must_fail else "pass", out))
    # A file whose root is a Text shows whatever its users give it.
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "Piece.qml")
        with open(path, "w", encoding="utf-8") as f:
            f.write("import QtQuick\nText {\n    color: \"red\"\n}\n")
        if subprocess.run([sys.executable, CHECK, path], capture_output=True).returncode != 1:
            wrong += 1
            print("WRONG: a file rooted in Text without the plain format passed")
    print("%d of %d cases wrong" % (wrong, len(CASES) + 1))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
