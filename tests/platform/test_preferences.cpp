#include "platform/sqlite_preferences.h"
#include "support/child_lines.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <cstdio>

// Runs as a writer child: writes "k<i>" = i one after another and reports each
// completed write on stdout, until killed.
static int runWriter(const QString& path) {
  SqlitePreferences prefs(path);
  const qint64 start = prefs.getInt(QStringLiteral("next")).value_or(0);
  for (qint64 i = start;; ++i) {
    // A large value now and then, so kills also land inside big writes.
    const QString big = (i % 7 == 0) ? QString(200000, QLatin1Char('x')) : QString();
    if (!QCoro::waitFor(prefs.set(QStringLiteral("k%1").arg(i), QStringLiteral("v%1%2").arg(i).arg(big))))
      return 2;
    QCoro::waitFor(prefs.set(QStringLiteral("next"), i + 1));
    std::printf("%lld\n", static_cast<long long>(i));
    std::fflush(stdout);
  }
}

namespace {

QString billRow(int i) { return QStringLiteral("business.pending.v1.%1.uid%2").arg(i, 12, 10, QLatin1Char('0')).arg(i); }

QString billEntry(int i) {
  return QStringLiteral(R"({"uid":"uid%1","made_at":"2026-12-16T10:15:30.250","payload":{"items":[]},"total":%1,"scope":"ravi@s12","status":"waiting","error":null})")
      .arg(i);
}

QStringList setAsideFiles(const QString& dir) {
  return QDir(dir).entryList({QStringLiteral("*.damaged-*")}, QDir::Files);
}

}  // namespace

class TestPreferences : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void typesRoundTripAcrossReopen() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
      SqlitePreferences prefs(path);
      QVERIFY(prefs.writable());
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("app_lang"), QStringLiteral("hi"))));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("printer_paper"), 80)));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("print_at_shop"), true)));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("gone"), QStringLiteral("x"))));
      QVERIFY(QCoro::waitFor(prefs.remove(QStringLiteral("gone"))));
      // Reads are served from memory at once.
      QCOMPARE(prefs.getString(QStringLiteral("app_lang")).value(), QStringLiteral("hi"));
    }
    SqlitePreferences again(path);
    QCOMPARE(again.getString(QStringLiteral("app_lang")).value(), QStringLiteral("hi"));
    QCOMPARE(again.getInt(QStringLiteral("printer_paper")).value(), 80);
    QCOMPARE(again.getBool(QStringLiteral("print_at_shop")).value(), true);
    QVERIFY(!again.contains(QStringLiteral("gone")));
    // A value of one type is not read as another.
    QVERIFY(!again.getString(QStringLiteral("printer_paper")).has_value());
    QCOMPARE(again.keys().size(), 3);
  }

  void damagedFileGivesEmptyStoreAndMessage_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("garbage") << QByteArray("this is not a database at all, just some bytes\n").repeated(200);
    QTest::newRow("truncated header") << QByteArray("SQLite format 3\0\x10\x00", 18) + QByteArray(5000, '\xff');
  }
  void damagedFileGivesEmptyStoreAndMessage() {
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    // Run in a child so its stderr can be read.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("cannot be read")), qPrintable(err));
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QStringLiteral("keys=0 writable=1"));
    // The store works again afterwards.
    SqlitePreferences prefs(path);
    QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("a"), QStringLiteral("b"))));
  }

  // Another program holding the file locked at start-up is waited for; nothing is set aside.
  void busyStoreIsWaitedFor() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
      SqlitePreferences prefs(path);
      QVERIFY(QCoro::waitFor(prefs.set(billRow(1), billEntry(1))));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("app_lang"), QStringLiteral("hi"))));
    }
    sqlite3* holder = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
    QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);

    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--open"), path});
    QVERIFY(child.waitForStarted());
    // Released only once the start is seen waiting for it.
    QByteArray err;
    while (!err.contains("waiting")) {
      QVERIFY2(child.state() == QProcess::Running, err.constData());
      child.waitForReadyRead(1000);
      err += child.readAllStandardError();
    }
    QCOMPARE(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QStringLiteral("keys=2 writable=1"));
    QVERIFY(setAsideFiles(dir.path()).isEmpty());
    SqlitePreferences prefs(path);
    QVERIFY(!prefs.setAside());
    QCOMPARE(prefs.getString(billRow(1)).value(), billEntry(1));
  }

  // A damaged file is set aside; the bills that can still be read come along, nothing else.
  void damagedStoreCarriesReadableBills() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
      SqlitePreferences prefs(path);
      for (int i = 0; i < 40; ++i)
        QVERIFY(QCoro::waitFor(prefs.set(billRow(i), billEntry(i))));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("app_lang"), QStringLiteral("hi"))));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("business.catalog.v1"), QString(3'000'000, QLatin1Char('c')))));
    }
    QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    // Garbage over pages in the middle of the file: the large value's chain breaks.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 middle = (f.size() / 2) / 4096 * 4096;
    QVERIFY(f.seek(middle));
    f.write(QByteArray(3 * 4096, '\xff'));
    f.close();

    SqlitePreferences prefs(path, {QStringLiteral("business.pending.v1")});
    QVERIFY(prefs.writable());
    QVERIFY(prefs.setAside());
    QCOMPARE(prefs.setAside()->billsCarried, 40);
    QVERIFY(QFile::exists(prefs.setAside()->path));
    QCOMPARE(setAsideFiles(dir.path()).size(), 1);
    for (int i = 0; i < 40; ++i)
      QCOMPARE(prefs.getString(billRow(i)).value(), billEntry(i));
    QVERIFY(!prefs.contains(QStringLiteral("app_lang")));
    QVERIFY(!prefs.contains(QStringLiteral("business.catalog.v1")));
    QCOMPARE(prefs.keys().size(), 40);
    // The new store is whole: opened again it holds the same and is not set aside again.
    SqlitePreferences again(path);
    QVERIFY(!again.setAside());
    QCOMPARE(again.keys().size(), 40);
  }

  // Damage where the schema is kept: the table is found from its pages, every bill comes along.
  void damagedSchemaCarriesEveryBill_data() {
    QTest::addColumn<int>("from");  // the first byte overwritten; the rest of the first page goes too
    QTest::newRow("schema page, header kept") << 100;
    QTest::newRow("whole first page") << 0;
  }
  void damagedSchemaCarriesEveryBill() {
    QFETCH(int, from);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
      SqlitePreferences prefs(path);
      for (int i = 0; i < 40; ++i)
        QVERIFY(QCoro::waitFor(prefs.set(billRow(i), billEntry(i))));
      // One bill larger than a page, so its text runs over overflow pages.
      QVERIFY(QCoro::waitFor(prefs.set(billRow(40), billEntry(40) + QString(9000, QLatin1Char(' ')))));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("app_lang"), QStringLiteral("hi"))));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(from));
    f.write(QByteArray(4096 - from, '\x5a'));
    f.close();

    SqlitePreferences prefs(path, {QStringLiteral("business.pending.v1")});
    QVERIFY(prefs.writable());
    QVERIFY(prefs.setAside());
    QCOMPARE(prefs.setAside()->billsCarried, 41);
    for (int i = 0; i < 40; ++i)
      QCOMPARE(prefs.getString(billRow(i)).value(), billEntry(i));
    QCOMPARE(prefs.getString(billRow(40)).value(), billEntry(40) + QString(9000, QLatin1Char(' ')));
    QVERIFY(!prefs.contains(QStringLiteral("app_lang")));
  }

  // A well-formed file that is not the store's shape is set aside like a damaged
  // one, with the bills that can be read from it; the next start finds a whole store.
  void foreignShapeIsSetAside_data() {
    QTest::addColumn<QByteArray>("sql");
    QTest::addColumn<int>("carried");
    QTest::newRow("no value column") << QByteArray("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL);"
                                                   "INSERT INTO prefs VALUES ('business.pending.v1.x', 0);")
                                     << 0;
    QTest::newRow("no kind column") << QByteArray("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
                                                  "INSERT INTO prefs VALUES ('business.pending.v1.000000000001.uid1', 'bill');"
                                                  "INSERT INTO prefs VALUES ('app_lang', 'hi');")
                                    << 1;
    QTest::newRow("a view named prefs") << QByteArray("CREATE TABLE t (a TEXT); CREATE VIEW prefs AS SELECT a AS key FROM t;")
                                        << 0;
  }
  void foreignShapeIsSetAside() {
    QFETCH(QByteArray, sql);
    QFETCH(int, carried);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    sqlite3* other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    SqlitePreferences prefs(path, {QStringLiteral("business.pending.v1")});
    QVERIFY(prefs.writable());
    QVERIFY(prefs.setAside());
    QCOMPARE(prefs.setAside()->billsCarried, carried);
    QCOMPARE(setAsideFiles(dir.path()).size(), 1);
    QCOMPARE(prefs.keys().size(), carried);
    QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("a"), QStringLiteral("b"))));
    SqlitePreferences again(path);
    QVERIFY(!again.setAside());
    QCOMPARE(again.getString(QStringLiteral("a")).value(), QStringLiteral("b"));
  }

  // A store another program keeps holding is not open; once it is let go it opens
  // again with everything it holds, and takes writes.
  void busyStoreOpensAgain() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
      SqlitePreferences prefs(path);
      QVERIFY(QCoro::waitFor(prefs.set(billRow(1), billEntry(1))));
    }
    sqlite3* holder = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &holder), SQLITE_OK);
    QCOMPARE(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; SELECT count(*) FROM prefs;", nullptr,
                          nullptr, nullptr),
             SQLITE_OK);
    SqlitePreferences prefs(path, {QStringLiteral("business.pending.v1")}, nullptr, PrefsOpenWait{1, 50});
    QVERIFY(!prefs.available());
    QVERIFY(!prefs.contains(billRow(1)));
    QVERIFY(!QCoro::waitFor(prefs.reopen()));
    QCOMPARE(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    QVERIFY(QCoro::waitFor(prefs.reopen()));
    QVERIFY(prefs.available());
    QVERIFY(!prefs.setAside());
    QCOMPARE(prefs.getString(billRow(1)).value(), billEntry(1));
    QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("a"), QStringLiteral("b"))));
    prefs.finishWrites();
    SqlitePreferences again(path);
    QCOMPARE(again.keys().size(), 2);
  }

  // Large texts are read from the file when asked for; every text passes as UTF-8 unchanged.
  void largeTextsAndUtf8() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    const QString word = QStringLiteral("टाटा चाय ₹250 🙂 ");
    QString big;
    while (big.size() < 1'500'000)
      big += word;
    const QByteArray bigUtf8 = big.toUtf8();
    {
      SqlitePreferences prefs(path);
      auto write = prefs.set(QStringLiteral("big"), big);
      // Answered before and after the write is on disk.
      QCOMPARE(prefs.utf8(QStringLiteral("big")).value(), bigUtf8);
      QVERIFY(QCoro::waitFor(std::move(write)));
      QCOMPARE(prefs.getString(QStringLiteral("big")).value(), big);
      QCOMPARE(QCoro::waitFor(prefs.readUtf8(QStringLiteral("big"))).value(), bigUtf8);
      QVERIFY(QCoro::waitFor(prefs.setUtf8(QStringLiteral("small"), word.toUtf8())));
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("n"), 7)));
      QVERIFY(!prefs.utf8(QStringLiteral("n")));
    }
    SqlitePreferences again(path);
    QCOMPARE(again.keys().size(), 3);
    QCOMPARE(again.utf8(QStringLiteral("big")).value(), bigUtf8);
    QCOMPARE(QCoro::waitFor(again.readUtf8(QStringLiteral("big"))).value(), bigUtf8);
    QCOMPARE(again.getString(QStringLiteral("small")).value(), word);
    // Replaced by a small value, then removed.
    QVERIFY(QCoro::waitFor(again.set(QStringLiteral("big"), QStringLiteral("x"))));
    QCOMPARE(again.getString(QStringLiteral("big")).value(), QStringLiteral("x"));
    QVERIFY(QCoro::waitFor(again.remove(QStringLiteral("big"))));
    QVERIFY(!again.contains(QStringLiteral("big")));
  }

  void batchesAndPrefixes() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
      SqlitePreferences prefs(path);
      QVERIFY(QCoro::waitFor(prefs.set(QStringLiteral("row.2"), QStringLiteral("gone"))));
      QVERIFY(QCoro::waitFor(prefs.apply({{QStringLiteral("row.3"), QByteArray("three")},
                                          {QStringLiteral("row.1"), QByteArray("one")},
                                          {QStringLiteral("row.2"), std::nullopt},
                                          {QStringLiteral("rowx"), QByteArray("other")}})));
    }
    SqlitePreferences prefs(path);
    const auto rows = prefs.utf8WithPrefix(QStringLiteral("row."));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].first, QStringLiteral("row.1"));
    QCOMPARE(rows[0].second, QByteArray("one"));
    QCOMPARE(rows[1].first, QStringLiteral("row.3"));
    QVERIFY(!prefs.contains(QStringLiteral("row.2")));

    // Large rows come from the file, or from memory while their write is under way.
    const QByteArray large(5000, 'L');
    QVERIFY(QCoro::waitFor(prefs.setUtf8(QStringLiteral("row.4"), large)));
    auto writing = prefs.setUtf8(QStringLiteral("row.5"), large + "5");
    auto removing = prefs.remove(QStringLiteral("row.1"));
    const auto now = prefs.utf8WithPrefix(QStringLiteral("row."));
    QCOMPARE(now.size(), 3);
    QCOMPARE(now[0].first, QStringLiteral("row.3"));
    QCOMPARE(now[1].second, large);
    QCOMPARE(now[2].second, large + "5");
    QVERIFY(QCoro::waitFor(std::move(writing)));
    QVERIFY(QCoro::waitFor(std::move(removing)));
    QCOMPARE(prefs.utf8WithPrefix(QStringLiteral("row.")), now);
  }

  // Each round kills the writer at a random moment after it reported a few completed
  // writes of its own, so every round proves something however slow the machine is.
  void nothingCompletedIsLostWhenKilled() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    auto* rng = QRandomGenerator::global();
    qint64 confirmed = -1;
    const int kills = 60;
    for (int round = 0; round < kills; ++round) {
      test_support::ChildLines writer({QStringLiteral("--writer"), path});
      QVERIFY2(writer.waitForLines(int(rng->bounded(2, 7))),
               qPrintable(QStringLiteral("round %1: the writer reported no writes").arg(round)));
      writer.killSoon(int(rng->bounded(0, 20)));
      const QStringList lines = writer.lines();
      QVERIFY(lines.size() >= 2);
      confirmed = qMax(confirmed, lines.last().toLongLong());

      SqlitePreferences check(path);
      QVERIFY2(check.writable(), "store damaged by a kill");
      for (qint64 i = 0; i <= confirmed; ++i) {
        const auto v = check.getString(QStringLiteral("k%1").arg(i));
        QVERIFY2(v && v->startsWith(QStringLiteral("v%1").arg(i)), qPrintable(QStringLiteral("k%1 lost").arg(i)));
      }
    }
    QVERIFY2(confirmed > kills, "the writer made too little progress to prove anything");
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && QByteArray(argv[1]) == "--writer")
    return runWriter(QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && QByteArray(argv[1]) == "--open") {
    SqlitePreferences prefs(QString::fromLocal8Bit(argv[2]));
    std::printf("keys=%d writable=%d\n", int(prefs.keys().size()), prefs.writable() ? 1 : 0);
    return 0;
  }
  TestPreferences t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_preferences.moc"
