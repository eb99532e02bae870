// The rows model made in QML over a list of plain values: a new list changes only what
// differs, and a Repeater in a column keeps the delegates of the rows that stay.
#include "support/test_support.h"
#include "ui/rows_model.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {

// "a b:x c" -> maps {id: a, text: a}, {id: b, text: x}, {id: c, text: c}.
QVariantList values(const QString& spec) {
  QVariantList out;
  for (const QString& part : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    const QStringList idText = part.split(QLatin1Char(':'));
    out << QVariantMap{{QStringLiteral("id"), idText.at(0)}, {QStringLiteral("text"), idText.value(1, idText.at(0))}};
  }
  return out;
}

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
  void initTestCase() { test_support::registerQml(); }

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
    QTest::newRow("by value: one text changed") << "" << "a b c" << "a b:busy c" << 1 << 1 << 0;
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
    model.setKeyField(keyField);
    model.setValues(values(from));
    QSignalSpy ins(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy rem(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy upd(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy res(&model, &QAbstractItemModel::modelReset);
    model.setValues(values(to));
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
    model.setValues({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")});
    QCOMPARE(shownValues(model), (QVariantList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x")}));
    QSignalSpy res(&model, &QAbstractItemModel::modelReset);
    model.setValues({QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("z")});
    QCOMPARE(shownValues(model), (QVariantList{QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("z")}));
    QCOMPARE(int(res.size()), 0);
    QCOMPARE(model.count(), 3);
  }

  // A controller's rows read whole through the role "row" as well as entry by entry.
  void wholeRowRole() {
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
    auto shown = [column](const QString& name) -> QQuickItem* {
      for (QQuickItem* i : column->childItems())
        if (i->objectName() == name)
          return i;
      return nullptr;
    };
    model->setValues(values(QStringLiteral("a b c")));
    QQuickItem* b = shown(QStringLiteral("row-b"));
    QVERIFY(b);
    QPointer<QQuickItem> a = shown(QStringLiteral("row-a"));
    QVERIFY(a);
    model->setValues(values(QStringLiteral("b:busy c")));
    QCOMPARE(shown(QStringLiteral("row-b")), b);
    QCOMPARE(b->property("text").toString(), QStringLiteral("busy"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!a);
  }
};

QTEST_MAIN(TestRowsModelValues)
#include "test_rows_model_values.moc"
