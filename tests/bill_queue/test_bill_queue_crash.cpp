// Kept bills survive a kill at any moment: a child process keeps bills in a real
// preferences store (and sends some of them) until it is killed with SIGKILL at a
// random moment after it reported a few kept bills of its round; after every restart
// each bill whose keep completed is still queued exactly once or held by the backend,
// and in the end the backend holds each exactly once.
#include "queue_rig.h"
#include "support/child_lines.h"

#include "platform/clock.h"
#include "platform/secure_random.h"
#include "platform/sqlite_preferences.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using namespace queue_rig;

namespace {

const QString kScope = QStringLiteral("ravi@s12");

QCoro::Task<> passInBackground(BillQueue* queue, Api* api) {
  try {
    co_await queue->sendAll(api, QString::fromUtf8("ravi@s12"));
  } catch (...) {
  }
}

// The child: keeps one bill after another, reporting "kept <uid>" for each kept bill,
// and starts a sending pass now and then beside the keeping.
int runKeeper(const QStringList& args) {
  const QString path = args.at(0);
  SqlitePreferences prefs(path);
  SystemClock clock;
  SystemSecureRandom random;
  BillQueue queue(&prefs, &clock, &random);
  QCoro::waitFor(queue.load());
  Api api(args.at(1), QSslCertificate::fromPath(TestBackend::caPath()));
  api.setToken(args.at(2));
  const QJsonObject sale = QJsonDocument::fromJson(args.at(3).toUtf8()).object();
  for (int i = 0;; ++i) {
    const PendingBill bill = QCoro::waitFor(queue.keep(sale, kScope, 42));
    std::printf("kept %s\n", qPrintable(bill.uid));
    std::fflush(stdout);
    if (i % 4 == 3) {
      auto pass = passInBackground(&queue, &api);  // runs on by itself
    }
  }
}

struct Check {
  QStringList queued;
  bool readable = true;
};

Check queuedIn(const QString& path) {
  SqlitePreferences prefs(path);
  BillQueue queue(&prefs);
  QCoro::waitFor(queue.load());
  Check c;
  for (const auto& b : queue.bills())
    c.queued << b.uid;
  // Every stored entry was readable.
  c.readable = QJsonDocument::fromJson(queue.storedText()).array().size() == queue.bills().size();
  return c;
}

}  // namespace

class TestBillQueueCrash : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void keptBillsSurviveKills() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    TestBackend backend;
    const QString token = backend.issueToken(QStringLiteral("ravi"));
    const QString sale = QString::fromUtf8(QJsonDocument(saleOf(backend, QStringLiteral("s12"))).toJson(QJsonDocument::Compact));
    auto* rng = QRandomGenerator::global();

    QStringList confirmed;
    const int kills = 60;
    for (int round = 0; round < kills; ++round) {
      const int heldBefore = heldTotal(backend);
      test_support::ChildLines keeper({QStringLiteral("--keeper"), path, backend.baseUrl(), token, sale});
      QVERIFY2(keeper.waitForLines(int(rng->bounded(3, 9))),
               qPrintable(QStringLiteral("round %1: the keeper reported too little").arg(round)));
      // Now and then a round runs on until the backend holds a bill sent in it, so the
      // kill lands in the middle of sending too.
      if (round % 6 == 5)
        QTRY_VERIFY2(heldTotal(backend) > heldBefore, qPrintable(QStringLiteral("round %1: nothing sent").arg(round)));
      keeper.killSoon(int(rng->bounded(0, 30)));  // the backend answers meanwhile
      int kept = 0;
      for (const QString& line : keeper.lines()) {
        confirmed << line.mid(5);  // "kept <uid>"
        ++kept;
      }
      QVERIFY2(kept >= 3, qPrintable(QStringLiteral("round %1: %2 bills kept").arg(round).arg(kept)));

      const Check check = queuedIn(path);
      QVERIFY2(check.readable, "a stored bill could not be read");
      for (const QString& uid : confirmed) {
        const auto inQueue = check.queued.count(uid);
        const int atBackend = held(backend, uid);
        QVERIFY2(inQueue <= 1, qPrintable(QStringLiteral("round %1: %2 queued %3 times").arg(round).arg(uid).arg(inQueue)));
        QVERIFY2(atBackend <= 1, qPrintable(QStringLiteral("round %1: %2 held %3 times").arg(round).arg(uid).arg(atBackend)));
        QVERIFY2(inQueue == 1 || atBackend == 1, qPrintable(QStringLiteral("round %1: %2 lost").arg(round).arg(uid)));
      }
    }
    QVERIFY2(confirmed.size() > kills * 2, "the keeper made too little progress to prove anything");
    QVERIFY2(heldTotal(backend) > 0, "no bill was sent while the keeper ran");

    // Back online for good: one pass sends the rest, and each sale is held once.
    {
      SqlitePreferences prefs(path);
      BillQueue queue(&prefs);
      QCoro::waitFor(queue.load());
      Api api(backend.baseUrl(), backend.caCertificates());
      api.setToken(token);
      QCoro::waitFor(queue.sendAll(&api, kScope));
      QVERIFY(queue.bills().isEmpty());
    }
    QVERIFY(queuedIn(path).queued.isEmpty());
    for (const QString& uid : confirmed)
      QCOMPARE(held(backend, uid), 1);
    QSet<QString> distinct;
    for (const QJsonValue& s : backend.data(QStringLiteral("sale")).value(QStringLiteral("sales")).toArray())
      distinct.insert(s.toObject().value(QStringLiteral("client_uid")).toString());
    QCOMPARE(distinct.size(), heldTotal(backend));
    qInfo("%d bills kept over %d kills, %d held by the backend", int(confirmed.size()), kills, heldTotal(backend));
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 6 && args.at(1) == QLatin1String("--keeper"))
    return runKeeper(args.mid(2));
  TestBillQueueCrash t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_bill_queue_crash.moc"
