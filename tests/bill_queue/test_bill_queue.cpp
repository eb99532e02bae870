// The offline bill queue against the HTTPS test backend, with in-memory device stores.
#include "queue_rig.h"

#include "platform/secure_random.h"
#include "base/json_writer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace queue_rig;

// Lets the outcome be a column of the test tables, whose cells are QVariants.
Q_DECLARE_METATYPE(SendOutcome)

namespace {

// A scope names a user and a store. This one matches the rig's defaults: the token is issued to
// the same user, and sale() takes its products from the same store.
const QString kScope = QStringLiteral("ravi@s12");

// Every bill row in the store, in key order, as one JSON list.
QString storedText(const Preferences& prefs) {
  // The rows are joined as raw bytes, without parsing, so tests can check key order and spacing
  // exactly as stored.
  QByteArrayList rows;
  for (const auto& [key, text] : prefs.utf8WithPrefix(BillQueue::kRowPrefix))
    rows << text;
  return QString::fromUtf8("[" + rows.join(',') + "]");
}

// The parsed view of the same rows, for counts and single fields. Key order is lost here, so tests
// about order use storedText().
QJsonArray storedList(const Preferences& prefs) {
  return QJsonDocument::fromJson(storedText(prefs).toUtf8()).array();
}

// Keeps the order of the queue, so comparing two of these lists checks the sequence as well as the
// content.
QStringList uidsOf(const QList<PendingBill>& bills) {
  QStringList out;
  for (const auto& b : bills)
    out << b.uid;
  return out;
}

// Whether keep() gave up with QueueStoreError (waitFor cannot carry an exception out).
QCoro::Task<bool> keepGivesUp(BillQueue* queue, QJsonObject sale, double total = 20) {
  // The sale is taken by value so that it lives in the coroutine's own frame while keep() is
  // suspended. Exceptions of another type are not caught.
  try {
    co_await queue->keep(sale, QString::fromUtf8("ravi@s12"), total);
  } catch (const QueueStoreError&) {
    co_return true;
  }
  co_return false;
}

}  // namespace

// Each test gets a fresh backend, store, clock and queue. QCoro::waitFor runs the event loop until
// a task ends, and the checks then compare three views of a bill: the queue in memory, the rows in
// the store and the sales the backend holds. Time for timers and made_at comes from the device
// clock, while network delays are real.
class TestBillQueue : public QObject {
  Q_OBJECT

  std::unique_ptr<Rig> rig;

  // Returns once the bill is stored. The total is a fixed 100 and need not match the sale, since
  // the tests that use this helper do not look at it.
  PendingBill keep(int productIndex = 0, const QString& scope = kScope) {
    return QCoro::waitFor(rig->queue.keep(rig->sale(productIndex), scope, 100));
  }

private Q_SLOTS:
  void init() { rig = std::make_unique<Rig>(); }
  void cleanup() {
    // Runs the event loop briefly so that replies and coroutines still in flight can finish before
    // the queue, API and backend they use are destroyed.
    QTest::qWait(20);
    rig.reset();
  }

  void uidsAndShortRef() {
    SystemSecureRandom system;
    QSet<QString> seen;
    // Eight random bytes, two lower-case hex digits each.
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{16}$"));
    for (int i = 0; i < 200; ++i) {
      const QString uid = bill_queue::newBillUid(system);
      QVERIFY2(form.match(uid).hasMatch(), qPrintable(uid));
      seen.insert(uid);
    }
    // The set swallows repeats, so 200 entries mean that no uid came twice.
    QCOMPARE(seen.size(), 200);
    // Every byte is two digits, with its leading zero.
    CountingRandom counting;
    // The counting source yields the bytes 0 to 7. Without the padding they would read 01234567,
    // and uids would vary in length.
    QCOMPARE(bill_queue::newBillUid(counting), QStringLiteral("0001020304050607"));

    PendingBill bill;
    // The short reference is the first six digits in upper case.
    bill.uid = QStringLiteral("3fa9c2d41b7e8a05");
    QCOMPARE(bill.shortRef(), QStringLiteral("3FA9C2"));
  }

  // keep() stores the whole queue, keys in their fixed order, before it completes.
  void keepStoresTheBillFirst() {
    QSignalSpy changed(&rig->queue, &BillQueue::changed);
    const QJsonObject sale = rig->sale();
    auto task = rig->queue.keep(sale, kScope, 120.5);
    const PendingBill bill = QCoro::waitFor(std::move(task));
    // One bill costs one write. The count is taken after the task has ended, when the bill must
    // already be in the store.
    QCOMPARE(rig->device.prefs.writes, 1);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(bill.status, QStringLiteral("waiting"));
    // The fake clock moves only when a test advances it, so the time can be compared exactly.
    QCOMPARE(bill.madeAt, rig->device.clock.now().toLocalTime());
    QCOMPARE(rig->queue.bills().size(), 1);

    const QString text = storedText(rig->device.prefs);
    // Pins the stored form: made_at is local time with milliseconds and no zone, the total is a
    // bare number, and a missing error is written as null instead of being left out.
    static const QRegularExpression order(QStringLiteral(
        "^\\[\\{\"uid\":\"[0-9a-f]{16}\",\"made_at\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\","
        "\"payload\":\\{.*\\},\"total\":120\\.5,\"scope\":\"ravi@s12\",\"status\":\"waiting\",\"error\":null\\}\\]$"));
    QVERIFY2(order.match(text).hasMatch(), qPrintable(text));

    // The same bill comes back after a restart.
    BillQueue again(&rig->device.prefs, &rig->device.clock, &rig->device.random);
    QCoro::waitFor(again.load());
    QCOMPARE(again.bills().size(), 1);
    const PendingBill loaded = again.bills().first();
    QCOMPARE(loaded.uid, bill.uid);
    QCOMPARE(loaded.madeAt, bill.madeAt);
    QCOMPARE(loaded.payload, sale);
    QCOMPARE(loaded.total, 120.5);
    QCOMPARE(loaded.scope, kScope);
    QVERIFY(!loaded.error);
  }

  // The sale keeps its key order through the device store, a restart and the post.
  void saleKeyOrderIsKept() {
    const QJsonObject sale = rig->sale();
    OrderedJsonObject ordered;
    // QJsonObject has already sorted the keys, so the cart's order is rebuilt by naming them one
    // by one. Adding the members in any sorted loop would leave nothing to test.
    for (const char* key : {"items", "customer_id", "payments", "discount", "notes", "gift_card_no",
                            "loyalty_points_redeem", "carry_bags"})
      ordered.add(key, sale.value(QLatin1String(key)));
    // A member that saleOf() does not make, to show that the queue passes on members beyond that
    // set.
    ordered.add("print_at_shop", QJsonValue(true));
    const QByteArray text = ordered.toJson();
    const PendingBill bill = QCoro::waitFor(rig->queue.keep(ordered, kScope, 265));
    QCOMPARE(bill.payloadJson, text);
    // The comma after the payload shows that the sale's text stands unchanged in the middle of the
    // row and not just somewhere similar.
    QVERIFY(storedText(rig->device.prefs).toUtf8().contains("\"payload\":" + text + ","));

    BillQueue again(&rig->device.prefs, &rig->device.clock, &rig->device.random);
    QCoro::waitFor(again.load());
    QCOMPARE(again.bills().first().payloadJson, text);
    QCoro::waitFor(again.keep(rig->sale(1), kScope, 140));  // stores the queue anew
    QVERIFY(storedText(rig->device.prefs).toUtf8().contains("\"payload\":" + text + ","));

    QCOMPARE(QCoro::waitFor(again.send(&rig->api, again.bills().first())).outcome, SendOutcome::sent);
    const QByteArray posted = rig->backend.requests(kSalePath).first().body;
    // The post is the stored text with its closing brace cut off and two members put at the end,
    // client_uid and then made_at. The sale is not parsed and written again on the way, which
    // would sort its keys.
    QCOMPARE(posted, text.chopped(1) + ",\"client_uid\":\"" + bill.uid.toUtf8() + "\",\"made_at\":\"" +
                         bill_queue::utcStamp(bill.madeAt).toUtf8() + "\"}");
  }

  // A total that is not a finite amount has no stored form: such a bill is refused at
  // once, and the queue goes on storing the bills it has.
  void keepRefusesATotalThatIsNotFinite() {
    const PendingBill first = QCoro::waitFor(rig->queue.keep(rig->sale(), kScope, 10));
    const QVariant stored = rig->device.prefs.values.value(BillQueue::kKey);
    for (double total : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
      QVERIFY(QCoro::waitFor(keepGivesUp(&rig->queue, rig->sale(), total)));
    // The refused bills must not stay in memory either, or the queue would show bills that a
    // restart loses.
    QCOMPARE(uidsOf(rig->queue.bills()), QStringList{first.uid});
    QCOMPARE(rig->device.prefs.values.value(BillQueue::kKey), stored);
    // A bill with no stored form left in the queue could make later saves fail too, so a normal
    // keep() has to work after the refusals.
    const PendingBill second = QCoro::waitFor(rig->queue.keep(rig->sale(1), kScope, 140));
    QCOMPARE(uidsOf(rig->queue.bills()), (QStringList{first.uid, second.uid}));
  }

  void keepRetriesAFailedWriteThenGivesUp() {
    // A store of its own, so the write count starts at zero and the failures do not touch the
    // rig's queue.
    MemoryPreferences prefs;
    BillQueue queue(&prefs, &rig->device.clock, &rig->device.random);
    prefs.failNext = 2;
    const PendingBill bill = QCoro::waitFor(queue.keep(rig->sale(), kScope, 10));
    // Failed attempts count as writes: two that fail and a third that succeeds make 3.
    QCOMPARE(prefs.writes, 3);
    QCOMPARE(queue.bills().size(), 1);
    QVERIFY(storedText(prefs).contains(bill.uid));

    // A store that never takes the write: the sale is not kept and the caller is told.
    prefs.failNext = 1000;
    QVERIFY(QCoro::waitFor(keepGivesUp(&queue, rig->sale())));
    QCOMPARE(uidsOf(queue.bills()), QStringList{bill.uid});
  }

  void load_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("loaded");
    QTest::addColumn<int>("unreadable");
    // The two good entries differ on purpose: milliseconds against microseconds in made_at, a
    // waiting bill against a refused one with its error text.
    const QString good1 = QStringLiteral(
        R"({"uid":"aaaaaaaaaaaaaaaa","made_at":"2026-12-16T10:15:30.250","payload":{"items":[]},"total":50,"scope":"ravi@s12","status":"waiting","error":null})");
    const QString good2 = QStringLiteral(
        R"({"uid":"bbbbbbbbbbbbbbbb","made_at":"2026-12-16T11:00:00.123456","payload":{"items":[]},"total":75.5,"scope":"ravi@s12","status":"refused","error":"Stock closed"})");
    // The bad entry stands between two good ones, so loading must go on past it and keep the order
    // of the rest.
    QTest::newRow("one made_at does not parse")
        << QStringLiteral("[%1, {\"uid\":\"cccccccccccccccc\", \"made_at\":\"yesterday\",\"payload\":{},\"total\":1}, %2]").arg(good1, good2)
        << QStringList{QStringLiteral("aaaaaaaaaaaaaaaa"), QStringLiteral("bbbbbbbbbbbbbbbb")} << 1;
    QTest::newRow("missing scope, status and error")
        << QStringLiteral(R"([{"uid":"dddddddddddddddd","made_at":"2026-12-16T09:00:00Z","payload":{},"total":3}])")
        << QStringList{QStringLiteral("dddddddddddddddd")} << 0;
    // Six of the seven entries fail, each for its own reason: uid a number, payload a list, total
    // a text, error a number, then two entries that are not objects at all.
    QTest::newRow("wrong types")
        << QStringLiteral("[%1,{\"uid\":7,\"made_at\":\"2026-12-16T09:00:00\",\"payload\":{},\"total\":3},"
                          "{\"uid\":\"x\",\"made_at\":\"2026-12-16T09:00:00\",\"payload\":[],\"total\":3},"
                          "{\"uid\":\"y\",\"made_at\":\"2026-12-16T09:00:00\",\"payload\":{},\"total\":\"3\"},"
                          "{\"uid\":\"z\",\"made_at\":\"2026-12-16T09:00:00\",\"payload\":{},\"total\":3,\"error\":5},"
                          "\"just text\", null]").arg(good1)
        << QStringList{QStringLiteral("aaaaaaaaaaaaaaaa")} << 6;
    // A member named twice is read one way by the sender and another by the screens:
    // no reading holds, the entry is set aside as unreadable.
    QTest::newRow("payload named twice")
        << QStringLiteral(R"([%1,{"uid":"ffffffffffffffff","made_at":"2026-12-16T09:00:00","payload":{"items":[{"id":101}]},)"
                          R"("payload":{"items":[]},"total":3}])").arg(good1)
        << QStringList{QStringLiteral("aaaaaaaaaaaaaaaa")} << 1;
    QTest::newRow("payload named twice, once escaped")
        << QStringLiteral(R"([{"uid":"ffffffffffffffff","made_at":"2026-12-16T09:00:00","payload":{"items":[]},)"
                          R"("payload":{"items":[{"id":101}]},"total":3}])")
        << QStringList() << 1;
    QTest::newRow("a member of the sale named twice")
        << QStringLiteral(R"([{"uid":"ffffffffffffffff","made_at":"2026-12-16T09:00:00","payload":{"items":[],)"
                          R"("discount":0,"discount":50},"total":3}])")
        << QStringList() << 1;
    // Names count as repeated within one object. Here "id" occurs in two items and in the
    // payments, three different objects, so the entry is fine.
    QTest::newRow("same names in different objects are fine")
        << QStringLiteral(R"([{"uid":"ffffffffffffffff","made_at":"2026-12-16T09:00:00","payload":{"items":[{"id":1,"mrp":2},)"
                          R"({"id":3,"mrp":4}],"payments":{"id":5}},"total":3}])")
        << QStringList{QStringLiteral("ffffffffffffffff")} << 0;
    QTest::newRow("empty list") << QStringLiteral("[]") << QStringList() << 0;
    QTest::newRow("trailing spaces") << QStringLiteral("[%1]").arg(good1) + QString(40000, QLatin1Char(' '))
                                     << QStringList{QStringLiteral("aaaaaaaaaaaaaaaa")} << 0;
    // Text that is not a list has no entries to sort out, so the whole of it counts as one
    // unreadable entry.
    QTest::newRow("not a list") << QStringLiteral("{\"uid\":\"a\"}") << QStringList() << 1;
    // The first entry is complete, but the list around it does not parse. Nothing is loaded, and
    // the full text is set aside as one entry.
    QTest::newRow("cut short") << QStringLiteral("[%1,{\"uid\":\"eee").arg(good1) << QStringList() << 1;
  }
  void load() {
    QFETCH(QString, stored);
    QFETCH(QStringList, loaded);
    QFETCH(int, unreadable);
    // Puts the text under the single key of the older list form, so load() has to read it and also
    // move it to rows.
    rig->device.prefs.values.insert(BillQueue::kKey, stored);
    QSignalSpy changed(&rig->queue, &BillQueue::changed);
    QCoro::waitFor(rig->queue.load());
    // One signal for the whole load, however many entries there were, and also when none could be
    // read.
    QCOMPARE(changed.size(), 1);
    // The list the version before stored has moved to one row per entry.
    QVERIFY(!rig->device.prefs.values.contains(BillQueue::kKey));
    // Unreadable entries get rows too. For "wrong types" that is 1 + 6 = 7 rows.
    QCOMPARE(storedList(rig->device.prefs).size(), loaded.size() + unreadable);
    QCOMPARE(uidsOf(rig->queue.bills()), loaded);
    for (const auto& b : rig->queue.bills()) {
      QVERIFY(b.madeAt.isValid());
      QVERIFY(b.status == QLatin1String("waiting") || b.status == QLatin1String("refused"));
    }
    // An entry without these three members still loads, with an empty scope, as waiting and
    // without an error. Its made_at ends in Z, so it has to be read as UTC and turned into local
    // time.
    if (QTest::currentDataTag() == QByteArray("missing scope, status and error")) {
      const PendingBill b = rig->queue.bills().first();
      QCOMPARE(b.scope, QString());
      QCOMPARE(b.status, QStringLiteral("waiting"));
      QVERIFY(!b.error);
      QCOMPARE(b.madeAt, QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::UTC).toLocalTime());
    }
    // Nothing that could not be read is lost: the next save writes it back as it was.
    const PendingBill kept = keep();
    const QJsonArray list = storedList(rig->device.prefs);
    // The new bill adds one row and sorts last: for "wrong types" the list grows from 7 to 8.
    QCOMPARE(list.size(), loaded.size() + unreadable + 1);
    QCOMPARE(list.last().toObject().value(QStringLiteral("uid")).toString(), kept.uid);
    const QString text = storedText(rig->device.prefs);
    // The compared text includes the space after the first comma, so an entry that was parsed and
    // written again would not match.
    if (QTest::currentDataTag() == QByteArray("one made_at does not parse"))
      QVERIFY(text.contains(QStringLiteral("{\"uid\":\"cccccccccccccccc\", \"made_at\":\"yesterday\",\"payload\":{},\"total\":1}")));
    // Text that is no list is stored as one JSON string that holds all of it. That keeps the rows
    // valid JSON, and the original can still be read back in full.
    if (QTest::currentDataTag() == QByteArray("cut short") || QTest::currentDataTag() == QByteArray("not a list"))
      QCOMPARE(list.first().toString(), stored);
    // And the stored queue still loads the same way.
    BillQueue again(&rig->device.prefs, &rig->device.clock, &rig->device.random);
    // This load starts from the rows and not from the old list, so it shows that moving the
    // entries changed neither their order nor which of them can be read.
    QCoro::waitFor(again.load());
    QCOMPARE(uidsOf(again.bills()), uidsOf(rig->queue.bills()));
  }

  void nothingStoredLeavesQueueEmpty() {
    QSignalSpy changed(&rig->queue, &BillQueue::changed);
    QCoro::waitFor(rig->queue.load());
    QCOMPARE(changed.size(), 1);
    QVERIFY(rig->queue.bills().isEmpty());
    // With nothing to move, loading must not touch the store, yet the signal is still sent once.
    QCOMPARE(rig->device.prefs.writes, 0);
  }

  // Every answer maps to one outcome; only an accepted or refused sale changes the queue.
  void outcomes_data() {
    // An empty fault leaves the backend to answer by itself; a status of 0 means that no status is
    // set by the row. The message column is both what the fault sends and what the result must
    // report.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<SendOutcome>("outcome");
    QTest::addColumn<QString>("after");  // "gone", "waiting" or "refused"
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("hasBill");
    const QString msg = QStringLiteral("Try later");
    QTest::newRow("accepted") << "" << 0 << "" << SendOutcome::sent << "gone" << "" << true;
    // A JSON object with status 200 is enough to count as accepted. The bill leaves the queue even
    // though the answer carries no bill to show.
    QTest::newRow("accepted without bill") << "answer" << 200 << "" << SendOutcome::sent << "gone" << "" << false;
    // An ended session says nothing about the sale, so the bill stays waiting until someone signs
    // in again.
    QTest::newRow("401") << "answer" << 401 << "" << SendOutcome::signIn << "waiting" << "" << false;
    // The busy rows are answers that may change later: the bill keeps waiting, and the message is
    // handed to the caller but not stored with the bill.
    QTest::newRow("409") << "answer" << 409 << "" << SendOutcome::busy << "waiting" << msg << false;
    QTest::newRow("408") << "answer" << 408 << "" << SendOutcome::busy << "waiting" << msg << false;
    QTest::newRow("429") << "answer" << 429 << "" << SendOutcome::busy << "waiting" << msg << false;
    QTest::newRow("500") << "answer" << 500 << "" << SendOutcome::busy << "waiting" << msg << false;
    QTest::newRow("503 without code") << "answer" << 503 << "" << SendOutcome::busy << "waiting" << msg << false;
    QTest::newRow("503 other code") << "answer" << 503 << "maintenance" << SendOutcome::busy << "waiting" << msg << false;
    // The code decides here, not the status: 503 alone or with another code is busy, 503 with
    // "refused" is final.
    QTest::newRow("503 refused") << "answer" << 503 << "refused" << SendOutcome::refused << "refused" << msg << false;
    QTest::newRow("400") << "answer" << 400 << "" << SendOutcome::refused << "refused" << msg << false;
    QTest::newRow("403") << "answer" << 403 << "" << SendOutcome::refused << "refused" << msg << false;
    QTest::newRow("404") << "answer" << 404 << "" << SendOutcome::refused << "refused" << msg << false;
    QTest::newRow("422") << "answer" << 422 << "" << SendOutcome::refused << "refused" << msg << false;
    QTest::newRow("no connection") << "refuse" << 0 << "" << SendOutcome::offline << "waiting" << "" << false;
    // The backend takes the request and does not answer. The rig's stall timeout of 400 ms ends
    // the wait, and the outcome is the same as with no connection.
    QTest::newRow("stalled") << "stall" << 0 << "" << SendOutcome::offline << "waiting" << "" << false;
    // The backend has the sale, but the client cannot know that. The bill must stay waiting, and
    // the uid keeps a later post from making a second sale.
    QTest::newRow("answer lost") << "drop" << 0 << "" << SendOutcome::offline << "waiting" << "" << false;
    // A redirect or a page that is not a JSON object says nothing about the sale.
    QTest::newRow("301 redirect") << "redirect" << 301 << "" << SendOutcome::offline << "waiting" << "" << false;
    QTest::newRow("302 redirect") << "redirect" << 302 << "" << SendOutcome::offline << "waiting" << "" << false;
    QTest::newRow("200 html") << "html" << 200 << "" << SendOutcome::offline << "waiting" << "" << false;
    QTest::newRow("200 list") << "list" << 200 << "" << SendOutcome::offline << "waiting" << "" << false;
  }
  void outcomes() {
    QFETCH(QString, fault);
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(SendOutcome, outcome);
    QFETCH(QString, after);
    QFETCH(QString, message);
    QFETCH(bool, hasBill);
    const PendingBill bill = keep();
    const QJsonObject payload = bill.payload;
    if (fault == QLatin1String("answer")) {
      // Below 400 the body is a plain success object without a bill; from 400 on it carries the
      // error text, with a code when the row names one.
      const QJsonObject body = status < 400 ? QJsonObject{{QStringLiteral("ok"), true}}
                               : code.isEmpty() ? QJsonObject{{QStringLiteral("error"), message}}
                                                : QJsonObject{{QStringLiteral("error"), message}, {QStringLiteral("code"), code}};
      rig->backend.setFault(kSalePath, BackendFault::answer(status, body));
    } else if (fault == QLatin1String("refuse")) {
      rig->backend.setRefuseConnections(true);
    } else if (fault == QLatin1String("stall")) {
      rig->backend.setFault(kSalePath, BackendFault::stall());
    } else if (fault == QLatin1String("drop")) {
      rig->backend.setFault(kSalePath, BackendFault::dropAfterCommit());
    } else if (fault == QLatin1String("redirect")) {
      rig->backend.setFault(kSalePath, BackendFault::answer(BackendReply::redirect(status, "https://portal.example/login")));
    } else if (fault == QLatin1String("html")) {
      rig->backend.setFault(kSalePath, BackendFault::answer(BackendReply::raw(
                                           status, "<html><body>Sign in to the shop wifi</body></html>", "text/html")));
    } else if (fault == QLatin1String("list")) {
      rig->backend.setFault(kSalePath, BackendFault::answer(BackendReply::raw(status, "[]", "application/json")));
    }
    // Read after keep() has done its own write, so the comparison further down counts the writes
    // of send() alone.
    const int writes = rig->device.prefs.writes;
    const SendResult r = QCoro::waitFor(rig->queue.send(&rig->api, bill));
    QCOMPARE(r.outcome, outcome);
    QCOMPARE(r.message.value_or(QString()), message);
    QCOMPARE(r.bill.has_value(), hasBill);
    if (hasBill) {
      // toInteger() gives 0 for a missing member, so this also fails when the answer has no bill
      // number.
      QVERIFY(r.bill->value(QStringLiteral("bill_no")).toInteger() > 0);
      QCOMPARE(held(rig->backend, bill.uid), 1);
    }

    const QList<PendingBill> now = rig->queue.bills();
    if (after == QLatin1String("gone")) {
      QVERIFY(now.isEmpty());
      // The row has to go as well as the entry in memory, or the bill would come back after a
      // restart.
      QVERIFY(storedList(rig->device.prefs).isEmpty());
    } else {
      QCOMPARE(now.size(), 1);
      QCOMPARE(now.first().status, after);
      QCOMPARE(now.first().error.value_or(QString()), after == QLatin1String("refused") ? message : QString());
      const QJsonObject stored = storedList(rig->device.prefs).first().toObject();
      // A refusal costs exactly one write, because the new status and its message have to outlive
      // a restart.
      QCOMPARE(stored.value(QStringLiteral("status")).toString(), after);
      // Bills that stay waiting are not written again.
      QCOMPARE(rig->device.prefs.writes, after == QLatin1String("waiting") ? writes : writes + 1);
      QCOMPARE(now.first().payload, payload);
    }

    // The post carries the bill's uid and its time in UTC; the kept sale is not changed.
    if (fault != QLatin1String("refuse")) {
      const auto posts = rig->backend.requests(kSalePath);
      // One request per send(), also after a stall or a lost answer: trying again is left to a
      // later pass.
      QCOMPARE(posts.size(), 1);
      const QJsonObject body = posts.first().json().value();
      QCOMPARE(body.value(QStringLiteral("client_uid")).toString(), bill.uid);
      // The format is spelled out here and not taken from bill_queue::utcStamp, so a change in
      // that function would be noticed.
      QCOMPARE(body.value(QStringLiteral("made_at")).toString(),
               bill.madeAt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")));
      QVERIFY(body.value(QStringLiteral("made_at")).toString().endsWith(QLatin1Char('Z')));
      // With the two added members taken out, the body must equal the kept sale, so nothing else
      // was added or altered.
      QJsonObject rest = body;
      rest.remove(QStringLiteral("client_uid"));
      rest.remove(QStringLiteral("made_at"));
      QCOMPARE(rest, payload);
      QVERIFY(!payload.contains(QStringLiteral("client_uid")));
    }
  }

  // The backend's own refusals: a sale it cannot take is refused and stays for the bills tab.
  void backendRefusals_data() {
    // The change column picks which part of a good sale is spoiled. An empty message means that
    // only the outcome is checked.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("change");
    QTest::addColumn<SendOutcome>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown product") << "ravi" << "product" << SendOutcome::refused << "Unknown product 999999.";
    QTest::newRow("no items") << "ravi" << "items" << SendOutcome::refused << "A sale needs at least one item.";
    QTest::newRow("credit without customer") << "ravi" << "credit" << SendOutcome::refused << "A credit sale needs a customer.";
    // The session is valid but its user may not sell, so this is a refusal; the row below has no
    // valid session and asks for a new sign-in instead.
    QTest::newRow("no till right") << "sunil" << "" << SendOutcome::refused << "";
    QTest::newRow("session ended") << "" << "" << SendOutcome::signIn << "";
  }
  void backendRefusals() {
    QFETCH(QString, user);
    QFETCH(QString, change);
    QFETCH(SendOutcome, outcome);
    QFETCH(QString, message);
    QJsonObject sale = rig->sale();
    if (change == QLatin1String("product")) {
      // QJsonObject and QJsonArray hand out copies, so the changed item has to be put back into
      // the list and the list back into the sale.
      QJsonArray items = sale.value(QStringLiteral("items")).toArray();
      QJsonObject item = items.first().toObject();
      item.insert(QStringLiteral("id"), 999999);
      items.replace(0, item);
      sale.insert(QStringLiteral("items"), items);
    } else if (change == QLatin1String("items")) {
      sale.insert(QStringLiteral("items"), QJsonArray());
    } else if (change == QLatin1String("credit")) {
      // The sale has no customer_id, so any credit above zero is enough to break the backend's
      // rule.
      QJsonObject pay = sale.value(QStringLiteral("payments")).toObject();
      pay.insert(QStringLiteral("credit"), 50);
      sale.insert(QStringLiteral("payments"), pay);
    }
    if (user.isEmpty())
      rig->api.setToken(QStringLiteral("not-a-session"));
    else
      rig->api.setToken(rig->backend.issueToken(user));
    const PendingBill bill = QCoro::waitFor(rig->queue.keep(sale, kScope, 10));
    const SendResult r = QCoro::waitFor(rig->queue.send(&rig->api, bill));
    QCOMPARE(r.outcome, outcome);
    if (!message.isEmpty())
      QCOMPARE(r.message.value_or(QString()), message);
    QCOMPARE(rig->queue.bills().size(), 1);
    // A refusal changes the status, whereas a session that ended leaves the bill waiting. In both
    // cases it stays in the queue.
    QCOMPARE(rig->queue.bills().first().status, outcome == SendOutcome::refused ? QStringLiteral("refused") : QStringLiteral("waiting"));
    QCOMPARE(heldTotal(rig->backend), 0);
  }

  void passStopsWhenNoAnswer_data() {
    QTest::addColumn<bool>("refuse");
    QTest::newRow("no connection") << true;
    QTest::newRow("stalled") << false;
  }
  void passStopsWhenNoAnswer() {
    QFETCH(bool, refuse);
    // Braces evaluate their elements from left to right, so the uids stand in the order the bills
    // were kept.
    const QStringList kept{keep(0).uid, keep(1).uid, keep(2).uid};
    if (refuse)
      rig->backend.setRefuseConnections(true);
    else
      rig->backend.setFault(kSalePath, BackendFault::stall());
    QSignalSpy changed(&rig->queue, &BillQueue::changed);
    // The result counts accepted bills. With no answer for the first bill the pass ends, since
    // each further bill could cost another full timeout.
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, kScope)), 0);
    QCOMPARE(uidsOf(rig->queue.bills()), kept);
    QVERIFY(!rig->queue.sending());
    QCOMPARE(changed.size(), 2);  // sending on, sending off
    // This can be checked only for the stall: with refused connections the backend logs nothing.
    if (!refuse)
      QCOMPARE(postedUids(rig->backend), QStringList{kept.first()});  // the first only
  }

  void passGoesOnAfterRefusal() {
    const PendingBill a = keep(0);
    const PendingBill b = keep(1);
    // The last argument limits the fault to one request: the first bill is refused, and the second
    // meets the normal backend.
    rig->backend.setFault(kSalePath, BackendFault::answer(422, QJsonObject{{QStringLiteral("error"), QStringLiteral("Product withdrawn")}}), 1);
    // One bill was accepted, and a refusal is not counted. Unlike a missing answer, it does not
    // stop the pass.
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, kScope)), 1);
    QCOMPARE(uidsOf(rig->queue.bills()), QStringList{a.uid});
    QCOMPARE(rig->queue.bills().first().status, QStringLiteral("refused"));
    QCOMPARE(rig->queue.bills().first().error.value_or(QString()), QStringLiteral("Product withdrawn"));
    QCOMPARE(held(rig->backend, b.uid), 1);
    QCOMPARE(held(rig->backend, a.uid), 0);

    // A refused bill is counted but not sent by a pass.
    QCOMPARE(rig->queue.waitingFor(kScope), 1);
    rig->backend.clearLog();
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, kScope)), 0);
    QVERIFY(rig->backend.requests(kSalePath).isEmpty());

    // Retry sets it back to waiting and posts it; the reset is stored with that send.
    auto retry = rig->queue.retry(&rig->api, rig->queue.bills().first());
    QCOMPARE(rig->queue.bills().first().status, QStringLiteral("waiting"));
    QVERIFY(!rig->queue.bills().first().error);
    const SendResult r = QCoro::waitFor(std::move(retry));
    QCOMPARE(r.outcome, SendOutcome::sent);
    QVERIFY(rig->queue.bills().isEmpty());
    QCOMPARE(held(rig->backend, a.uid), 1);
  }

  void dropRemovesAndStores() {
    const PendingBill a = keep(0);
    const PendingBill b = keep(1);
    QSignalSpy changed(&rig->queue, &BillQueue::changed);
    // drop() ends after the row is gone, so the store can be checked right away without waiting.
    QCoro::waitFor(rig->queue.drop(a));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(uidsOf(rig->queue.bills()), QStringList{b.uid});
    const QJsonArray stored = storedList(rig->device.prefs);
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().toObject().value(QStringLiteral("uid")).toString(), b.uid);
  }

  // Bills are found by uid wherever others left the queue (front, middle, end),
  // and in a queue restored from the device.
  void billsAreFoundAfterOthersLeft() {
    QList<PendingBill> kept;
    // Two products take turns, so several bills have the same content and differ by uid; a search
    // by content would drop the wrong one.
    for (int i = 0; i < 6; ++i)
      kept.append(keep(i % 2));
    // Middle, front and end of the original six. Entries behind a dropped one move up, so a
    // remembered position would be out of date by the second round. Bills 1, 3 and 4 stay.
    for (int i : {2, 0, 5}) {
      QCoro::waitFor(rig->queue.drop(kept[i]));
      QCoro::waitFor(rig->queue.drop(kept[i]));  // gone already: nothing else goes
    }
    QCOMPARE(uidsOf(rig->queue.bills()), (QStringList{kept[1].uid, kept[3].uid, kept[4].uid}));
    // A bill added after the removals must be found at its new place: dropping number 3 has to
    // leave 1, 4 and the late one.
    const PendingBill later = keep(0);
    QCoro::waitFor(rig->queue.drop(kept[3]));
    QCOMPARE(uidsOf(rig->queue.bills()), (QStringList{kept[1].uid, kept[4].uid, later.uid}));

    BillQueue again(&rig->device.prefs, &rig->device.clock, &rig->device.random);
    QCoro::waitFor(again.load());
    // The restored queue has built its entries from the rows without any keep(), and must find
    // them by uid just the same.
    QCoro::waitFor(again.drop(kept[4]));
    QCOMPARE(uidsOf(again.bills()), (QStringList{kept[1].uid, later.uid}));
    const PendingBill last = QCoro::waitFor(again.keep(rig->sale(1), kScope, 100));
    QCoro::waitFor(again.drop(kept[1]));
    QCOMPARE(uidsOf(again.bills()), (QStringList{later.uid, last.uid}));
  }

  // Bills of another user or store stay untouched until that scope signs in again.
  void scopesKeepTheirBills() {
    const QString other = QStringLiteral("meena@mg-road");
    const PendingBill mine = keep(0, kScope);
    // The sale is made from the other store's catalogue.
    const QJsonObject hers = saleOf(rig->backend, QStringLiteral("mg-road"));
    const PendingBill theirs = QCoro::waitFor(rig->queue.keep(hers, other, 80));
    QCOMPARE(rig->queue.waitingFor(kScope), 1);
    QCOMPARE(rig->queue.waitingFor(other), 1);
    QCOMPARE(uidsOf(rig->queue.forScope(other)), QStringList{theirs.uid});

    // meena signs in on this device: only her bill goes.
    rig->api.setToken(rig->backend.issueToken(QStringLiteral("meena")));
    // The pass takes the scope it is given and leaves the other bill alone, even though that one
    // has been waiting longer.
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, other)), 1);
    QCOMPARE(postedUids(rig->backend), QStringList{theirs.uid});
    QCOMPARE(uidsOf(rig->queue.bills()), QStringList{mine.uid});
    QCOMPARE(rig->queue.waitingFor(other), 0);

    // ravi again: his bill goes now.
    rig->api.setToken(rig->backend.issueToken(QStringLiteral("ravi")));
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, kScope)), 1);
    QVERIFY(rig->queue.bills().isEmpty());
    QCOMPARE(held(rig->backend, mine.uid), 1);
  }

  // Checkout's send and a pass that reach one bill at once: one post, one result for both.
  void oneSenderPerBill_data() {
    QTest::addColumn<QString>("first");
    // The rows differ in who posts first. A timer pass hands no task to the test, so it is started
    // by moving the clock and followed through sending().
    QTest::newRow("checkout joins a pass") << "pass";
    QTest::newRow("checkout joins a timer pass") << "timer";
    QTest::newRow("a pass joins checkout") << "checkout";
  }
  void oneSenderPerBill() {
    QFETCH(QString, first);
    const PendingBill bill = keep();
    // Holds the first post open for 300 ms, long enough for the second sender to arrive and short
    // of the 400 ms stall timeout that would turn it into an offline result.
    rig->backend.setFault(kSalePath, BackendFault::delay(300));
    std::optional<QCoro::Task<int>> pass;
    std::optional<QCoro::Task<SendResult>> checkout;
    if (first == QLatin1String("pass")) {
      // Both tasks begin when they are created, before either is awaited, so the second finds the
      // post of the first under way. They sit in optionals because not every row makes a pass
      // task.
      pass.emplace(rig->queue.sendAll(&rig->api, kScope));
      checkout.emplace(rig->queue.send(&rig->api, bill));
    } else if (first == QLatin1String("timer")) {
      rig->queue.startAuto(&rig->api, [] { return kScope; });
      rig->device.clock.advance(BillQueue::kAutoIntervalMs);
      QVERIFY(rig->queue.sending());
      checkout.emplace(rig->queue.send(&rig->api, bill));
    } else {
      checkout.emplace(rig->queue.send(&rig->api, bill));
      pass.emplace(rig->queue.sendAll(&rig->api, kScope));
    }
    // A second pass meanwhile returns at once.
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, kScope)), 0);
    const SendResult direct = QCoro::waitFor(std::move(*checkout));
    if (pass)
      QCOMPARE(QCoro::waitFor(std::move(*pass)), 1);
    // The timer's pass may still be finishing after checkout has its result, and there is no task
    // to await, so the test polls.
    QTRY_VERIFY(!rig->queue.sending());
    QCOMPARE(direct.outcome, SendOutcome::sent);
    QVERIFY(direct.bill);
    QCOMPARE(postedUids(rig->backend), QStringList{bill.uid});
    QCOMPARE(held(rig->backend, bill.uid), 1);
    QVERIFY(rig->queue.bills().isEmpty());

    // A later post of the same bill gets the backend's first answer.
    rig->backend.clearFaults();
    // send() gets a copy of a bill that has already left the queue and still posts it. The backend
    // knows the uid, so the bill number is the same and no second sale appears.
    const SendResult again = QCoro::waitFor(rig->queue.send(&rig->api, bill));
    QCOMPARE(again.bill->value(QStringLiteral("bill_no")), direct.bill->value(QStringLiteral("bill_no")));
    QCOMPARE(held(rig->backend, bill.uid), 1);
  }

  void passSkipsBillsThatLeft() {
    const PendingBill a = keep(0);
    const PendingBill b = keep(1);
    const PendingBill c = keep(2);
    // The first post takes 200 ms, which leaves time to drop the second bill while the pass is
    // waiting.
    rig->backend.setFault(kSalePath, BackendFault::delay(200), 1);
    auto pass = rig->queue.sendAll(&rig->api, kScope);
    QCoro::waitFor(rig->queue.drop(b));
    // Two of three were sent. The pass has to check whether a bill is still queued before posting
    // it; a list taken at the start and trusted would send the dropped one.
    QCOMPARE(QCoro::waitFor(std::move(pass)), 2);
    QCOMPARE(postedUids(rig->backend), (QStringList{a.uid, c.uid}));
    QCOMPARE(held(rig->backend, b.uid), 0);
  }

  // The backend took the sale but its answer never arrived: the next pass posts the
  // same uid again and the backend keeps one sale.
  void lostAnswerIsSentAgainOnce() {
    const PendingBill bill = keep();
    rig->backend.setFault(kSalePath, BackendFault::dropAfterCommit());
    // The pass reports 0 although the backend already holds the sale: it counts answers that
    // arrived, not sales that were made.
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, kScope)), 0);
    QCOMPARE(uidsOf(rig->queue.bills()), QStringList{bill.uid});
    QCOMPARE(held(rig->backend, bill.uid), 1);
    QCOMPARE(postedUids(rig->backend), QStringList{bill.uid});  // the client does not re-send by itself

    rig->backend.clearFaults();
    QCOMPARE(QCoro::waitFor(rig->queue.sendAll(&rig->api, kScope)), 1);
    QVERIFY(rig->queue.bills().isEmpty());
    QVERIFY(storedList(rig->device.prefs).isEmpty());
    QCOMPARE(held(rig->backend, bill.uid), 1);
    QCOMPARE(heldTotal(rig->backend), 1);
    // Two posts with one uid and one sale held: resending is harmless because the uid was fixed
    // when the bill was kept, not made anew for each post.
    QCOMPARE(postedUids(rig->backend), (QStringList{bill.uid, bill.uid}));
  }

  void automaticSending() {
    QString scope = kScope;
    // The scope is captured by reference, so the test can switch users later without starting the
    // timer again.
    rig->queue.startAuto(&rig->api, [&scope] { return scope; });
    rig->queue.startAuto(&rig->api, [&scope] { return scope; });  // replaces the first
    // A second timer would make this 2 and let passes start twice per interval.
    QCOMPARE(rig->device.clock.activeTimers(), 1);

    // Nothing queued: the tick posts nothing.
    rig->device.clock.advance(BillQueue::kAutoIntervalMs);
    // The tick comes from the fake clock, but a post would need real time on the network. The wait
    // gives a wrong one the chance to show up.
    QTest::qWait(50);
    QVERIFY(rig->backend.requests(kSalePath).isEmpty());

    const PendingBill bill = keep();
    // One millisecond short of the interval, then the last one: the tick falls exactly on time,
    // and keeping a bill in between neither triggers a send nor moves the timer.
    rig->device.clock.advance(BillQueue::kAutoIntervalMs - 1);
    QTest::qWait(50);
    QVERIFY(rig->backend.requests(kSalePath).isEmpty());
    rig->device.clock.advance(1);
    QTRY_VERIFY(rig->queue.bills().isEmpty());
    QCOMPARE(held(rig->backend, bill.uid), 1);

    // The scope is asked at every tick: another user's bills stay.
    const PendingBill later = keep();
    scope = QStringLiteral("meena@mg-road");
    rig->device.clock.advance(BillQueue::kAutoIntervalMs);
    QTest::qWait(100);
    QCOMPARE(uidsOf(rig->queue.bills()), QStringList{later.uid});
    // The matching scope is put back before the timer is stopped. Otherwise the bill would stay
    // because of its scope, and the checks below would prove nothing about stopAuto().
    scope = kScope;
    rig->queue.stopAuto();
    QCOMPARE(rig->device.clock.activeTimers(), 0);
    rig->device.clock.advance(BillQueue::kAutoIntervalMs * 3);
    QTest::qWait(100);
    QCOMPARE(uidsOf(rig->queue.bills()), QStringList{later.uid});
  }
};

// Timers, sockets and coroutines need an event loop but no windows, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestBillQueue)
#include "test_bill_queue.moc"
