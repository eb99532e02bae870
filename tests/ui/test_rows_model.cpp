// The rows model behind the lists of the screens: new lists arrive as row inserts,
// removes, moves and changes, never as a reset, checked by Qt's model tester.
#include "ui/rows_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Two rows built from the same key are equal here, because rows() derives the title from the key.
// The lists in changes() therefore differ by which keys they hold and in what order, never by a
// changed title.
QVariantMap row(const QString& key, const QString& title) {
  return {{QStringLiteral("key"), key}, {QStringLiteral("title"), title}};
}

// Turns "a,b" into rows with the titles "row a" and "row b". SkipEmptyParts makes "" an empty
// list; without it the empty text would give one row with an empty key.
QList<QVariantMap> rows(const QString& keys) {
  QList<QVariantMap> out;
  for (const QString& k : keys.split(QLatin1Char(','), Qt::SkipEmptyParts))
    out << row(k, QStringLiteral("row ") + k);
  return out;
}

// Reads the keys back through role UserRole + 1, the way a view would, and joins them in the form
// of the "to" column so the two can be compared directly.
QString keys(const RowsModel& m) {
  QStringList out;
  for (int i = 0; i < m.rowCount(); ++i)
    out << m.data(m.index(i), Qt::UserRole + 1).toString();
  return out.join(QLatin1Char(','));
}

}  // namespace

class TestRowsModel : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The numbers count signals, not ranges: three rows arriving in an empty model must give three
  // rowsInserted, one per row.
  void changes_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("moved");
    QTest::addColumn<bool>("reset");
    QTest::newRow("first list") << "" << "a,b,c" << 3 << 0 << 0 << false;
    QTest::newRow("one removed in the middle") << "a,b,c" << "a,c" << 0 << 1 << 0 << false;
    QTest::newRow("one added at the front") << "b,c" << "a,b,c" << 1 << 0 << 0 << false;
    QTest::newRow("all gone") << "a,b,c" << "" << 0 << 3 << 0 << false;
    QTest::newRow("same keys") << "a,b" << "a,b" << 0 << 0 << 0 << false;
    // One move is enough: c goes to the front, and a and b keep their order.
    QTest::newRow("new order") << "a,b,c" << "c,a,b" << 0 << 0 << 1 << false;
    QTest::newRow("reversed") << "a,b,c,d" << "d,c,b,a" << 0 << 0 << 3 << false;
    // Removing a and c leaves b,d; moving d before b is the one move; e and f are the two inserts.
    QTest::newRow("moved, removed and added at once") << "a,b,c,d" << "e,d,b,f" << 2 << 2 << 1 << false;
    QTest::newRow("repeated key") << "a,a" << "a" << 0 << 1 << 0 << false;
  }
  void changes() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(int, moved);
    QFETCH(bool, reset);
    RowsModel model({"title"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The first fill comes before the spies, so its signals aren't counted, but after the tester,
    // which checks it too.
    model.setRows(rows(from));
    QSignalSpy ins(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy rem(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy mov(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy res(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counted(&model, &RowsModel::countChanged);
    model.setRows(rows(to));
    QCOMPARE(keys(model), to);
    QCOMPARE(int(ins.size()), inserted);
    QCOMPARE(int(rem.size()), removed);
    QCOMPARE(int(mov.size()), moved);
    QCOMPARE(!res.isEmpty(), reset);
    // The count may be announced exactly when the sizes differ: four rows replaced by four must
    // stay silent, even with inserts and removes between.
    QCOMPARE(counted.isEmpty(), from.split(',', Qt::SkipEmptyParts).size() == to.split(',', Qt::SkipEmptyParts).size());
  }

  // A row that stays but changes is announced as changed, not removed and added.
  void changedRow() {
    RowsModel model({"title", "busy"});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(rows("a,b"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy rem(&model, &QAbstractItemModel::rowsRemoved);
    QList<QVariantMap> next = rows("a,b");
    // Row a stays equal, so a single dataChanged is due, at row 1.
    next[1].insert(QStringLiteral("busy"), true);
    model.setRows(next);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QVERIFY(rem.isEmpty());
    const QHash<int, QByteArray> names = model.roleNames();
    // Roles follow the constructor's order after the key: key is + 1, title + 2, busy + 3.
    QCOMPARE(names.key("busy"), Qt::UserRole + 3);
    QCOMPARE(model.data(model.index(1), names.key("busy")).toBool(), true);
    QCOMPARE(model.data(model.index(0), names.key("title")).toString(), QStringLiteral("row a"));
    QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
  }
};

QTEST_GUILESS_MAIN(TestRowsModel)
#include "test_rows_model.moc"
