// The rows model over a list of plain values: a new list changes only what differs, a
// Repeater in a column keeps the delegates of the rows that stay, and a list view reads
// nothing of a row removed while its delegate is shown.
#include "support/test_support.h"
#include "ui/rows_model.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// "a b:x c" -> maps {id: a, text: a}, {id: b, text: x}, {id: c, text: c}.
QVariantList values(const QString& spec) {
  QVariantList out;
  for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList idText = part.split(QLatin1Char(':'));
    // The text falls back to the id when the part has no colon: "b" gives one entry, so value(1,
    // ...) returns its default "b", while "b:x" gives "x". Reading at(0) is always possible
    // because split() returns at least one entry.
    out << QVariantMap{{QStringLiteral("id"), idText.at(0)}, {QStringLiteral("text"), idText.value(1, idText.at(0))}};
  }
  return out;
}

// Collects what a view would get through data(), not what values() returns. The role number is
// looked up by its name "row", so the helper works however many other roles the model has.
QVariantList shownValues(const RowsModel& model) {
  const int role = model.roleNames().key("row");
  QVariantList out;
  for (int i = 0; i < model.rowCount(); ++i)
    out << model.data(model.index(i), role);
  return out;
}

}  // namespace

class TestRowsModelValues : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this once before the first test, so the later import of Tillora in the QML texts
  // finds its types registered.
  void initTestCase() { test_support::registerQml(); }

  // With "id" as key field, a row with the same id but another text is the same row, changed. With
  // an empty key field the whole value identifies the row, so another text makes it another row.
  void changes_data() {
    QTest::addColumn<QString>("keyField");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("changed");
    QTest::newRow("keyed: same") << "id" << "a b c" << "a b c" << 0 << 0 << 0;
    QTest::newRow("keyed: one text changed") << "id" << "a b c" << "a b:busy c" << 0 << 0 << 1;
    QTest::newRow("keyed: one gone, one new") << "id" << "a b c" << "a c d" << 1 << 1 << 0;
    // {b, b} and {b, busy} are different values: the old row is removed and the new one inserted,
    // and no dataChanged is expected.
    QTest::newRow("by value: one text changed") << "" << "a b c" << "a b:busy c" << 1 << 1 << 0;
    // Equal values are matched one to one: the two old rows pair with two of the three new ones,
    // and a single insert is left.
    QTest::newRow("by value: equal rows kept apart") << "" << "a a" << "a a a" << 1 << 0 << 0;
  }
  void changes() {
    QFETCH(QString, keyField);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(int, changed);
    RowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Set ahead of the first list, so that both lists are matched by the same field.
    model.setKeyField(keyField);
    model.setValues(values(from));
    QSignalSpy ins(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy rem(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy upd(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy res(&model, &QAbstractItemModel::modelReset);
    model.setValues(values(to));
    // Compares ids, texts and order at once, so the signal counts below can't pass on a model with
    // the wrong content.
    QCOMPARE(shownValues(model), values(to));
    QCOMPARE(int(ins.size()), inserted);
    QCOMPARE(int(rem.size()), removed);
    QCOMPARE(int(upd.size()), changed);
    QCOMPARE(int(res.size()), 0);
  }

  // Plain texts are rows too, repeated ones included.
  void plainTexts() {
    RowsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // No key field is set and the values are strings, not maps, so x stands twice without any id
    // to tell the two rows apart.
    model.setValues({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")});
    QCOMPARE(shownValues(model), (QVariantList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")}));
    QSignalSpy res(&model, &QAbstractItemModel::modelReset);
    // Goes from x,y,x to x,x,z. The test fixes the resulting content and the absence of a reset,
    // but not which inserts, removes or moves lead there.
    model.setValues({QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("z")});
    QCOMPARE(shownValues(model), (QVariantList{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("z")}));
    QCOMPARE(int(res.size()), 0);
    QCOMPARE(model.count(), 3);
  }

  // A controller's rows read whole through the role "row" as well as entry by entry.
  void wholeRowRole() {
    // The title must be readable in two ways: under its own role, and as an entry of the map that
    // the role "row" returns.
    RowsModel model({"title"});
    model.setRows({{{QStringLiteral("key"), QStringLiteral("a")}, {QStringLiteral("title"), QStringLiteral("A")}}});
    const QHash<int, QByteArray> names = model.roleNames();
    QCOMPARE(model.data(model.index(0), names.key("title")).toString(), QStringLiteral("A"));
    QCOMPARE(model.data(model.index(0), names.key("row")).toMap().value(QStringLiteral("title")).toString(),
             QStringLiteral("A"));
  }

  // In a window: a Repeater in a column keeps the delegates of kept rows, and their
  // texts follow the new values.
  void delegatesStay() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The alias hands the RowsModel out to the test. The delegate's object name comes from the
    // row's id, so an item can be found by row, and its text is a binding on row, so it follows a
    // changed value without a new delegate.
    component.setData(R"(
      import QtQuick
      import Tillora
      Column {
          property alias model: rows
          RowsModel { id: rows; keyField: "id" }
          Repeater {
              model: rows
              Item {
                  required property var row
                  objectName: "row-" + row.id
                  property string text: row.text
              }
          }
      })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* model = root->property("model").value<RowsModel*>();
    QVERIFY(model);
    auto* column = qobject_cast<QQuickItem*>(root.get());
    // A Repeater gives its delegates its own parent, so they're found among the column's child
    // items. The result is null once no child carries the name.
    auto shown = [column](const QString& name) -> QQuickItem* {
      for (QQuickItem* i : column->childItems())
        if (i->objectName() == name)
          return i;
      return nullptr;
    };
    model->setValues(values(QStringLiteral("a b c")));
    QQuickItem* b = shown(QStringLiteral("row-b"));
    QVERIFY(b);
    // Row a is about to be removed, so it's held by a QPointer, which turns null when the item is
    // deleted. Row b has to survive and is compared by address.
    QPointer<QQuickItem> a = shown(QStringLiteral("row-a"));
    QVERIFY(a);
    // One update does two things: a goes away, and b keeps its id but takes the text "busy".
    model->setValues(values(QStringLiteral("b:busy c")));
    QCOMPARE(shown(QStringLiteral("row-b")), b);
    QCOMPARE(b->property("text").toString(), QStringLiteral("busy"));
    // The removed delegate is deleted through a deferred delete. No event loop runs here, so the
    // event must be delivered by hand before the pointer can be expected to be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!a);
  }

  // A controller's rows follow its change signal, from the moment they are set up.
  void followsItsOwner() {
    QObject owner;
    // The function given to follow() captures this list by reference, so it's declared before the
    // model and outlives it.
    QVariantList list = values(QStringLiteral("a b"));
    RowsModel model(&owner, QStringLiteral("id"));
    // objectNameChanged stands in for a controller's change signal, as any QObject has it. The
    // values are expected right after this call, before the signal was ever emitted.
    model.follow(&owner, &QObject::objectNameChanged, [&list] { return list; });
    QCOMPARE(model.values(), values(QStringLiteral("a b")));
    QSignalSpy ins(&model, &QAbstractItemModel::rowsInserted);
    list = values(QStringLiteral("a b c"));
    // Changing the list alone tells the model nothing; the new name emits the signal, on which the
    // model reads the list again. Only c is new, hence one insert.
    owner.setObjectName(QStringLiteral("changed"));
    QCOMPARE(model.values(), list);
    QCOMPARE(int(ins.size()), 1);
  }

  // Moved rows keep their delegates in a Repeater, and take their new places.
  void movedRowsKeepDelegates() {
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // The place property is bound to index, so a kept delegate shows its new position only if the
    // move also updates its index.
    component.setData(R"(
      import QtQuick
      import Tillora
      Column {
          property alias model: rows
          RowsModel { id: rows; keyField: "id" }
          Repeater {
              id: repeater
              model: rows
              Item {
                  required property var row
                  required property int index
                  objectName: "row-" + row.id
                  property int place: index
              }
          }
      })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* model = root->property("model").value<RowsModel*>();
    auto* column = qobject_cast<QQuickItem*>(root.get());
    auto shown = [column](const QString& name) -> QQuickItem* {
      for (QQuickItem* i : column->childItems())
        if (i->objectName() == name)
          return i;
      return nullptr;
    };
    model->setValues(values(QStringLiteral("a b c")));
    QQuickItem* a = shown(QStringLiteral("row-a"));
    QQuickItem* c = shown(QStringLiteral("row-c"));
    QVERIFY(a && c);
    QSignalSpy res(model, &QAbstractItemModel::modelReset);
    // Reversing three rows takes a from place 0 to 2 and c from 2 to 0. The same item addresses
    // afterwards show that the delegates moved and weren't built again.
    model->setValues(values(QStringLiteral("c b a")));
    QCOMPARE(shown(QStringLiteral("row-a")), a);
    QCOMPARE(shown(QStringLiteral("row-c")), c);
    QCOMPARE(a->property("place").toInt(), 2);
    QCOMPARE(c->property("place").toInt(), 0);
    QVERIFY(res.isEmpty());
  }

  // A list view in a layout whose shown row goes away: no delegate reads a gone row.
  void rowRemovedWhileShown() {
    // The pattern matches any warning without "OpenType support missing", so just that font
    // message is tolerated. A binding that reads a missing row prints a TypeError warning, and
    // that fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(?!.*OpenType support missing).*$")));
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import QtQuick.Layouts
      import Tillora
      Item {
          width: 200; height: 200
          property alias model: rows
          property alias list: list
          RowsModel { id: rows; keyField: "id" }
          ColumnLayout {
              anchors.fill: parent
              ListView {
                  id: list
                  Layout.fillWidth: true
                  Layout.fillHeight: true
                  model: rows
                  delegate: Text {
                      required property var row
                      required property string key
                      width: ListView.view.width
                      text: row.text + " " + key
                      textFormat: Text.PlainText
                  }
              }
          }
      })",
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto* model = root->property("model").value<RowsModel*>();
    auto* list = root->property("list").value<QQuickItem*>();
    QVERIFY(model && list);
    model->setValues(values(QStringLiteral("a b c")));
    // Runs the event loop until the three rows are counted, so the view gets time to be laid out
    // and to create its delegates before a row is taken away.
    QTRY_COMPARE(list->property("count").toInt(), 3);
    model->setValues(values(QStringLiteral("a c")));
    // Compared without waiting: the count has to follow the removal at once.
    QCOMPARE(list->property("count").toInt(), 2);
    model->setValues({});
    QCOMPARE(list->property("count").toInt(), 0);
    // Lets the delegates of the removed rows really be destroyed, so that a late read during their
    // deletion would also show up as a warning, before the emptied view takes a new row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    model->setValues(values(QStringLiteral("d")));
    QCOMPARE(list->property("count").toInt(), 1);
  }
};

// The items and texts need a GUI application, which this macro creates before the tests run.
QTEST_MAIN(TestRowsModelValues)
#include "test_rows_model_values.moc"
