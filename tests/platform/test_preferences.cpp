#include "platform/sqlite_preferences.h"
#include "support/child_lines.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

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
