// Lists on screen never stand straight in a Qt Quick layout: a Repeater whose parent is
// a layout (ColumnLayout, RowLayout, GridLayout, StackLayout, or a piece of the app
// whose content goes into one) lets Qt 6.4's layouts keep entries of rows deleted
// while the layout waited for its next arrangement, and a later resize reads them.
// Repeaters go into positioners (Column, Row, Flow, Grid, ResponsiveGrid) instead.
#include "support/test_support.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Element {
  QString type;
  QString id;
  int line = 0;
  bool isElement = true;  // false for a JavaScript block or an object literal
};

struct Parsed {
  QString rootType;
  QString defaultAliasTarget;          // the id the default property aliases into
  QHash<QString, QString> typeOfId;    // id -> element type
  QList<QPair<int, Element>> repeaters;  // line -> parent element of each Repeater
};

// Reads the element structure of a QML file, one element opening per line as the
// app's files are written.
Parsed parse(const QString& path) {
  Parsed out;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return out;
  static const QRegularExpression opening(
      QStringLiteral(R"(^\s*(?:component\s+\w+\s*:\s*|[\w.]+\s*:\s*)?([A-Z][\w.]*)\s*\{)"));
  static const QRegularExpression idLine(QStringLiteral(R"(^\s*id\s*:\s*(\w+))"));
  static const QRegularExpression alias(QStringLiteral(R"(default\s+property\s+alias\s+\w+\s*:\s*(\w+)\.)"));
  QList<Element> stack;
  int lineNo = 0;
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (QString line : lines) {
    ++lineNo;
    const int comment = line.indexOf(QLatin1String("//"));
    if (comment >= 0 && !line.left(comment).contains(QLatin1Char('"')))
      line = line.left(comment);
    if (const auto m = alias.match(line); m.hasMatch())
      out.defaultAliasTarget = m.captured(1);
    if (const auto m = idLine.match(line); m.hasMatch() && !stack.isEmpty()) {
      stack.last().id = m.captured(1);
      out.typeOfId.insert(m.captured(1), stack.last().type);
    }
    const int opens = int(line.count(QLatin1Char('{')));
    const int closes = int(line.count(QLatin1Char('}')));
    const auto m = opening.match(line);
    if (m.hasMatch() && opens > closes) {
      Element e{m.captured(1), QString(), lineNo, true};
      if (e.type == QLatin1String("Repeater")) {
        Element parent;
        for (qsizetype i = stack.size() - 1; i >= 0; --i)
          if (stack[i].isElement) {
            parent = stack[i];
            break;
          }
        out.repeaters.append({lineNo, parent});
      }
      if (stack.isEmpty())
        out.rootType = e.type;
      stack.append(e);
      for (int i = 1; i < opens - closes; ++i)
        stack.append(Element{QString(), QString(), lineNo, false});
      continue;
    }
    for (int i = 0; i < opens - closes; ++i)
      stack.append(Element{QString(), QString(), lineNo, false});
    for (int i = 0; i < closes - opens && !stack.isEmpty(); ++i)
      stack.removeLast();
  }
  return out;
}

bool isQtLayout(const QString& type) {
  static const QStringList layouts{QStringLiteral("ColumnLayout"), QStringLiteral("RowLayout"),
                                   QStringLiteral("GridLayout"), QStringLiteral("StackLayout")};
  return layouts.contains(type);
}

}  // namespace

class TestQmlLists : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void noRepeaterStraightInALayout() {
    const QString appDir = test_support::sourceDir() + QStringLiteral("/app");
    QHash<QString, Parsed> files;
    QDirIterator it(appDir, {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.insert(path, parse(path));
    }
    QVERIFY2(files.size() > 20, "the app's QML files were not found");

    // Pieces of the app whose children end up in a layout.
    QHash<QString, bool> layoutPiece;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
      const QString name = QFileInfo(f.key()).completeBaseName();
      const Parsed& p = f.value();
      layoutPiece.insert(name, p.defaultAliasTarget.isEmpty() ? isQtLayout(p.rootType)
                                                               : isQtLayout(p.typeOfId.value(p.defaultAliasTarget)));
    }

    QStringList found;
    int repeaters = 0;
    for (auto f = files.cbegin(); f != files.cend(); ++f) {
      for (const auto& [line, parent] : f.value().repeaters) {
        ++repeaters;
        if (isQtLayout(parent.type) || layoutPiece.value(parent.type))
          found << QStringLiteral("%1:%2 (in %3)").arg(QDir(appDir).relativeFilePath(f.key())).arg(line).arg(parent.type);
      }
    }
    QVERIFY2(repeaters > 10, "no Repeater was found: the reading of the files broke");
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("Repeaters straight in a layout:\n") + found.join(QLatin1Char('\n'))));
  }

  // The reading itself: a Repeater in a layout is seen, also through a piece whose
  // content goes into one, and one in a positioner is not.
  void readsTheStructure() {
    QTemporaryDir dir;
    auto write = [&dir](const char* name, const char* text) {
      QFile f(dir.filePath(QLatin1String(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(text);
    };
    write("Sheet.qml", "Item {\n    default property alias content: body.data\n    ColumnLayout {\n        id: body\n    }\n}\n");
    write("Screen.qml",
          "Item {\n"
          "    ColumnLayout {\n"
          "        Repeater {\n"           // line 3: in a layout
          "            model: a\n"
          "        }\n"
          "        Column {\n"
          "            Repeater {\n"       // line 7: in a positioner
          "                model: b\n"
          "                delegate: Text { text: b }\n"
          "            }\n"
          "        }\n"
          "    }\n"
          "}\n");
    const Parsed sheet = parse(dir.filePath(QStringLiteral("Sheet.qml")));
    QCOMPARE(sheet.rootType, QStringLiteral("Item"));
    QCOMPARE(sheet.typeOfId.value(sheet.defaultAliasTarget), QStringLiteral("ColumnLayout"));
    const Parsed screen = parse(dir.filePath(QStringLiteral("Screen.qml")));
    QCOMPARE(screen.repeaters.size(), 2);
    QCOMPARE(screen.repeaters.at(0).first, 3);
    QCOMPARE(screen.repeaters.at(0).second.type, QStringLiteral("ColumnLayout"));
    QCOMPARE(screen.repeaters.at(1).second.type, QStringLiteral("Column"));
  }
};

QTEST_MAIN(TestQmlLists)
#include "test_qml_lists.moc"
