// Two copies of the queue on one device store keep bills at the same moment (as two
// copies of the app on one shop PC would): after both are killed and started
// again, every bill either of them kept is queued exactly once, and the queue the
// version before stored is carried over once.
#include "data/bill_queue.h"
#include "platform/clock.h"
#include "platform/secure_random.h"
#include "platform/sqlite_preferences.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>

namespace {

const QString kScope = QStringLiteral("ravi@s12");

QJsonObject saleOf(int n) {
  const QJsonObject item{{QStringLiteral("id"), 101 + n % 7}, {QStringLiteral("quantity"), 1.0},
                         {QStringLiteral("selling_price"), 20.0 + n}, {QStringLiteral("mrp"), 25.0 + n}};
  return QJsonObject{{QStringLiteral("items"), QJsonArray{item}},
                     {QStringLiteral("payments"), QJsonObject{{QStringLiteral("cash"), 20.0 + n}}}};
}

// The child: keeps one bill after another and prints the uid of each kept bill.
int runKeeper(const QString& path) {
  SqlitePreferences prefs(path);
  SystemClock clock;
  SystemSecureRandom random;
  BillQueue queue(&prefs, &clock, &random);
  QCoro::waitFor(queue.load());
  std::printf("loaded %d\n", int(queue.size()));
  std::fflush(stdout);
  for (int i = 0;; ++i) {
    const PendingBill bill = QCoro::waitFor(queue.keep(saleOf(i), kScope, 20 + i));
    std::printf("%s\n", qPrintable(bill.uid));
    std::fflush(stdout);
  }
}

// Reads a keeper's output as it comes.
struct Keeper {
  QProcess process;
  QStringList uids;
  bool loaded = false;

  void start(const QString& path) {
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--keeper"), path});
  }
  void read() {
    while (process.canReadLine()) {
      const QString line = QString::fromUtf8(process.readLine()).trimmed();
      if (line.startsWith(QLatin1String("loaded ")))
        loaded = true;
      else if (!line.isEmpty())
        uids << line;
    }
  }
};

QStringList queued(const QString& path) {
  SqlitePreferences prefs(path);
  BillQueue queue(&prefs);
  QCoro::waitFor(queue.load());
  QStringList out;
  for (const PendingBill& b : queue.bills())
    out << b.uid;
  return out;
}

// A queue stored whole, as the version before wrote it.
QString legacyQueue(int bills) {
  QJsonArray list;
  for (int i = 0; i < bills; ++i)
    list.append(QJsonObject{{QStringLiteral("uid"), QStringLiteral("0000aaaa0000%1").arg(i, 4, 10, QLatin1Char('0'))},
                            {QStringLiteral("made_at"), QStringLiteral("2026-12-16T10:15:30.250")},
                            {QStringLiteral("payload"), saleOf(i)},
                            {QStringLiteral("total"), 20 + i},
                            {QStringLiteral("scope"), kScope},
                            {QStringLiteral("status"), QStringLiteral("waiting")},
                            {QStringLiteral("error"), QJsonValue::Null}});
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

}  // namespace

class TestBillQueueTwoWriters : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void twoWritersKeepEveryBill() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    QStringList old;
    {
      SqlitePreferences prefs(path);
      QVERIFY(QCoro::waitFor(prefs.set(BillQueue::kKey, legacyQueue(25))));
      for (int i = 0; i < 25; ++i)
        old << QStringLiteral("0000aaaa0000%1").arg(i, 4, 10, QLatin1Char('0'));
    }

    // Both start on the old store at once and keep bills side by side.
    constexpr int kEach = 120;
    Keeper a, b;
    a.start(path);
    b.start(path);
    QVERIFY(a.process.waitForStarted());
    QVERIFY(b.process.waitForStarted());
    while (a.uids.size() < kEach || b.uids.size() < kEach) {
      for (Keeper* k : {&a, &b}) {
        QVERIFY2(k->process.state() == QProcess::Running, "a keeper ended by itself");
        if (k->uids.size() < kEach)
          k->process.waitForReadyRead(1000);
        k->read();
      }
    }
    QVERIFY(a.loaded && b.loaded);
    for (Keeper* k : {&a, &b}) {
      ::kill(pid_t(k->process.processId()), SIGKILL);
      QVERIFY(k->process.waitForFinished(10000));
      k->read();
    }

    const QStringList kept = a.uids + b.uids + old;
    QCOMPARE(QSet<QString>(kept.begin(), kept.end()).size(), kept.size());
    QVERIFY(kept.size() >= 2 * kEach + 25);
    for (int start = 0; start < 2; ++start) {
      const QStringList now = queued(path);
      const QSet<QString> distinct(now.begin(), now.end());
      QCOMPARE(distinct.size(), now.size());  // none doubled
      for (const QString& uid : kept)
        QVERIFY2(distinct.contains(uid), qPrintable(uid + QStringLiteral(" lost")));
      // At most the bill each keeper was storing when it was killed is there unreported.
      QVERIFY(now.size() <= kept.size() + 2);
    }
    SqlitePreferences prefs(path);
    QVERIFY(!prefs.contains(BillQueue::kKey));
    qInfo("%lld bills kept by two writers at once, %lld carried from the old form", qlonglong(a.uids.size() + b.uids.size()),
          qlonglong(old.size()));
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args.at(1) == QLatin1String("--keeper"))
    return runKeeper(args.at(2));
  TestBillQueueTwoWriters t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_bill_queue_two_writers.moc"
