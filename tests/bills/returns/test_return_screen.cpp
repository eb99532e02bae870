// The customer return's controller without a window, against the HTTPS test backend:
// the bill lookup and the choice, the refund quote's wait, the send and its result.
#include "data/money.h"
#include "i18n/i18n.h"
#include "returns_rig.h"
#include "screens/bills/return_screen.h"
#include "screens/bills/refund_view.h"
#include "support/test_support.h"
#include "ui/snack_bar.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Takes ReturnScreen from the bill lookup through the choice and the quote to the sent return,
// with Form doing the user's steps. The quote's wait runs on the rig's fake clock and moves only
// when a test advances it, while requests and delayed answers take real time. The order matters:
// open() clears the choice, a change of lines or reason drops the quote, and canSend() needs a
// fresh quote, so quoted() comes after the last change. Results are read from the screen, from the
// request log and from the backend's stored state.
const QString kOffline = QStringLiteral("Could not reach TALVEX — check your internet connection.");

using R = ReturnsRig;

// One return screen of a rig.
struct Form {
  // Without a bill number the form starts empty. The rig is held by reference and must be declared
  // before the Form.
  explicit Form(ReturnsRig& rig, std::optional<QString> billNo = std::nullopt)
      : rig(rig), screen(std::make_unique<ReturnScreen>(rig.app.get(), billNo)) {}

  // Returns when the lookup has ended, also when it failed. The code is passed in directly and the
  // text field is left alone.
  void open(const QString& code) { QCoro::waitFor(screen->open(code)); }
  // Lets the quote's wait run out and waits until its answer has been applied.
  bool quoted() {
    // The spy has to exist before the clock moves, or a signal sent at once would be missed. The
    // first stateChanged counts as the answer, so no other work that emits it may be pending.
    QSignalSpy applied(screen.get(), &ReturnScreen::stateChanged);
    rig.device.clock.advance(ReturnScreen::kQuoteWaitMs);
    // A failed quote also changes the state and gives true; false means that nothing happened
    // within 5 seconds.
    return QTest::qWaitFor([&] { return applied.count() > 0; }, 5000);
  }
  // Looks the bill up, gives one unit of a line back for a reason, and waits for the quote.
  bool quotedOne(const QString& bill, const QString& line, const QString& reason) {
    // The lookup comes first because it resets quantities and reason.
    open(bill);
    screen->plus(line);
    screen->pickReason(reason);
    return quoted();
  }
  // Sends and waits for the end of the send.
  void send() { QCoro::waitFor(screen->send()); }
  // An unknown key gives an empty map, whose flags read as false and texts as empty.
  QVariantMap row(const QString& key) const {
    for (const QVariant& r : screen->lineRows())
      if (r.toMap().value(QStringLiteral("key")).toString() == key)
        return r.toMap();
    return {};
  }
  // Empty text while no quote is shown, since the summary map is empty then.
  QString summary(const char* key) const { return screen->summaryMap().value(QLatin1String(key)).toString(); }
  QString result(const char* key) const { return screen->done().value(QLatin1String(key)).toString(); }

  ReturnsRig& rig;
  std::unique_ptr<ReturnScreen> screen;
};

// Writes the parsed items again in compact form. QJsonObject sorts its keys and whole numbers lose
// their decimal, so 1.0 appears as 1 and condition comes before key. It compares content; tests
// about the sent form look at the raw body.
QString itemsText(const QJsonObject& body) {
  return QString::fromUtf8(QJsonDocument(body.value(QStringLiteral("items")).toArray()).toJson(QJsonDocument::Compact));
}

}  // namespace

// A new rig per test gives fresh bills, counters and request log, which is why the same credit
// note number can be expected in more than one test.
class TestReturnScreen : public QObject {
  Q_OBJECT

private slots:
  // Runs once before the tests. The translation table comes from the source tree, and QTest skips
  // the tests if this step fails.
  void initTestCase() {
    QFile table(test_support::sourceDir() + QStringLiteral("/assets/i18n.json"));
    QVERIFY(table.open(QIODevice::ReadOnly));
    i18n::loadTable(table.readAll());
  }
  // Needed before every test because modeLabels() switches the language.
  void init() { i18n::appLang().set(QStringLiteral("en")); }

  // Blanks do nothing; a lookup shows the bill; a new lookup of the same bill starts
  // the choice afresh with a new client uid, keeping the field's text.
  void lookupStartsAfresh() {
    R rig;
    Form f(rig);
    // Taken before any lookup, to show that even the first bill brings a new uid.
    const QString firstUid = f.screen->clientUid();
    f.open(QStringLiteral("   "));
    QCOMPARE(rig.backend.requests(R::kBill).size(), 0);
    QVERIFY(f.screen->showHint());

    // The field keeps the blanks as typed; only the query is trimmed, to "4093".
    f.screen->setCode(QStringLiteral(" 4093 "));
    f.open(f.screen->code());
    QCOMPARE(rig.backend.requests(R::kBill).first().queryValue(QStringLiteral("code")), QStringLiteral("4093"));
    QVERIFY(f.screen->hasBill());
    QVERIFY(!f.screen->showHint());
    QCOMPARE(f.screen->billTitle(), QStringLiteral("4093 · ₹1,758.00"));
    // 20:00 IST on the evening before the fake clock's 12:00 IST.
    QCOMPARE(f.screen->billSubtitle(), QStringLiteral("Yesterday · Sunita Deshmukh · Ravi Kulkarni"));
    const QString uid = f.screen->clientUid();
    // Sixteen lowercase hexadecimal digits.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(uid).hasMatch());
    QVERIFY(uid != firstUid);

    // Every part of the choice is moved away from its default, so that each reset below can be
    // seen.
    f.screen->plus(QStringLiteral("1"));
    f.screen->pickReason(QStringLiteral("damaged"));
    f.screen->setNote(QStringLiteral("Torn bag"));
    f.screen->pickMode(QStringLiteral("upi"));
    f.screen->setLateOk(true);
    QVERIFY(f.quoted());
    QVERIFY(f.screen->quote());

    // The same bill again: a new lookup resets the choice even if the number has not changed.
    f.open(QStringLiteral("4093"));
    QVERIFY(f.screen->qtys().isEmpty());
    QVERIFY(f.screen->conditions().isEmpty());
    QVERIFY(!f.screen->reasonPick());
    QCOMPARE(f.screen->note(), QString());
    // Cash is the default way to refund.
    QCOMPARE(f.screen->refundMode(), QStringLiteral("cash"));
    QVERIFY(!f.screen->lateOk());
    QVERIFY(!f.screen->quote());
    QVERIFY(f.screen->clientUid() != uid);
    // Still the text with blanks, although the last lookup was given the number without them.
    QCOMPARE(f.screen->code(), QStringLiteral(" 4093 "));
  }

  void lookupFailures_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("fault");  // 0 none, 1 refuse connections, 2 answer {} with 200
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown bill") << "ravi" << "9999" << 0 << "No bill with this number.";
    QTest::newRow("no till right") << "sunil" << "4093" << 0 << "You do not have access to this.";
    QTest::newRow("offline") << "ravi" << "4093" << 1 << kOffline;
    // A 200 answer with no bill in it sets no error; the form simply stays empty with its hint.
    QTest::newRow("answer without a bill") << "ravi" << "4093" << 2 << "";
    // A bill of another store gives the same text as a number that does not exist.
    QTest::newRow("other store's bill") << "meena" << "4093" << 0 << "No bill with this number.";
  }
  void lookupFailures() {
    QFETCH(QString, user);
    QFETCH(QString, code);
    QFETCH(int, fault);
    QFETCH(QString, error);
    R rig(user);
    // Faults are set before the lookup starts, because open() runs it to the end.
    if (fault == 1)
      rig.backend.setRefuseConnections(true);
    if (fault == 2)
      rig.backend.setFault(R::kBill, BackendFault::answer(200, QJsonObject()));
    Form f(rig);
    f.open(code);
    QCOMPARE(f.screen->errorText(), error);
    QVERIFY(!f.screen->hasBill());
    QVERIFY(!f.screen->loading());
    // No row ends with a bill, so the hint depends on the error alone: an error text takes its
    // place.
    QCOMPARE(f.screen->showHint(), error.isEmpty());
  }

  // Line cards: buttons within what is left, "All returned", gifts, waiting requests.
  void linesAndButtons() {
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4093"));
    QCOMPARE(f.row("1").value("subtitle").toString(), QStringLiteral("Bought 3 · ₹265.00 each"));
    QCOMPARE(f.row("3").value("title").toString(), QStringLiteral("🎁 Steel spoon"));
    // A gift shows "Free" instead of a unit price.
    QCOMPARE(f.row("3").value("subtitle").toString(), QStringLiteral("Bought 1 · Free"));
    QVERIFY(!f.row("1").value("canMinus").toBool());
    // Four presses on a line with 3 bought: the last one must stop at 3.
    for (int i = 0; i < 4; ++i)
      f.screen->plus(QStringLiteral("1"));
    QCOMPARE(f.screen->qtys().value(QStringLiteral("1")), 3.0);
    QVERIFY(!f.row("1").value("canPlus").toBool());
    QVERIFY(f.row("1").value("chosen").toBool());

    // 1.5 kg left: 0, 1, 1.5.
    f.screen->plus(QStringLiteral("2"));
    QCOMPARE(f.row("2").value("qtyText").toString(), QStringLiteral("1"));
    f.screen->plus(QStringLiteral("2"));
    // The second step is cut to what is left: 1 + 1 would be 2, so it ends at 1.5.
    QCOMPARE(f.row("2").value("qtyText").toString(), QStringLiteral("1.5"));
    QVERIFY(!f.row("2").value("canPlus").toBool());
    // Minus takes a whole unit from where the quantity stands, 1.5 - 1 = 0.5, so it does not
    // retrace the steps of plus.
    f.screen->minus(QStringLiteral("2"));
    QCOMPARE(f.screen->qtys().value(QStringLiteral("2")), 0.5);

    // One of two butters is held by a request waiting for the owner.
    QCOMPARE(f.screen->waitingCards().size(), 1);
    const QVariantMap waiting = f.screen->waitingCards().first().toMap();
    QCOMPARE(waiting.value("title").toString(), QStringLiteral("Already waiting for the owner: ₹285.00"));
    QCOMPARE(waiting.value("subtitle").toString(), QStringLiteral("Ravi Kulkarni · Amul Butter 500 g × 1"));
    // Bought 2, held 1: a single press already reaches the most that can come back.
    f.screen->plus(QStringLiteral("4"));
    QVERIFY(!f.row("4").value("canPlus").toBool());

    // On this bill one line has come back completely while another is still open, so the bill as a
    // whole is not fully returned.
    f.open(QStringLiteral("4094"));
    QCOMPARE(f.row("2").value("subtitle").toString(), QStringLiteral("Bought 1 · returned 1 · ₹150.00 each"));
    QVERIFY(!f.row("2").value("returnable").toBool());
    QVERIFY(f.row("1").value("returnable").toBool());
    QVERIFY(!f.screen->fullyReturned());
    f.open(QStringLiteral("4080"));
    QVERIFY(f.screen->fullyReturned());
  }

  // A reason marked damaged turns every line damaged, also lines chosen good before,
  // and lines given a quantity afterwards start damaged.
  void reasonSetsConditions() {
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4093"));
    // A reason that is not marked damaged lets new lines start as good.
    f.screen->pickReason(QStringLiteral("wrong_item"));
    f.screen->plus(QStringLiteral("1"));
    QCOMPARE(f.screen->conditions().value(QStringLiteral("1")), QStringLiteral("good"));
    f.screen->pickReason(QStringLiteral("damaged"));
    // All five lines get the condition, including those with no quantity yet.
    for (const QString key : {"1", "2", "3", "4", "5"})
      QCOMPARE(f.screen->conditions().value(key), QStringLiteral("damaged"));
    // Set by hand after the reason, and kept when another line gets its quantity.
    f.screen->setCondition(QStringLiteral("1"), QStringLiteral("good"));
    f.screen->plus(QStringLiteral("5"));
    QCOMPARE(f.row("5").value("condition").toString(), QStringLiteral("damaged"));
    QCOMPARE(f.row("1").value("condition").toString(), QStringLiteral("good"));
    QCOMPARE(itemsText(QJsonObject{{"items", f.screen->items()}}),
             QStringLiteral("[{\"condition\":\"good\",\"key\":\"1\",\"qty\":1},{\"condition\":\"damaged\",\"key\":\"5\",\"qty\":1}]"));

    // "Other" needs a written reason.
    f.screen->pickReason(QStringLiteral("other"));
    QCOMPARE(f.screen->conditions().value(QStringLiteral("1")), QStringLiteral("good"));
    QCOMPARE(f.screen->noteLabel(), QStringLiteral("Write the reason"));
    QVERIFY(!f.screen->reasonOk());
    // Blanks do not count as a written reason.
    f.screen->setNote(QStringLiteral("   "));
    QVERIFY(!f.screen->reasonOk());
    f.screen->setNote(QStringLiteral("Customer found it cheaper"));
    QVERIFY(f.screen->reasonOk());
    f.screen->pickReason(QStringLiteral("expired"));
    QCOMPARE(f.screen->noteLabel(), QStringLiteral("Note (optional)"));
    // The index follows the order of the options, where "Damaged or broken" is 0.
    QCOMPARE(f.screen->reasonIndex(), 1);
    const QVariantList options = f.screen->reasonOptions();
    QCOMPARE(options.last().toMap().value("text").toString(), QStringLiteral("Other (write it below)"));
    QCOMPARE(options.first().toMap().value("text").toString(), QStringLiteral("Damaged or broken"));
    // A longer note is cut to 200 characters, not refused.
    f.screen->setNote(QString(250, QLatin1Char('x')));
    QCOMPARE(f.screen->note().size(), 200);
  }

  void modeLabels_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("cash") << "en" << "cash" << "Cash";
    QTest::newRow("upi") << "en" << "upi" << "UPI";
    QTest::newRow("card") << "en" << "card" << "Card";
    QTest::newRow("store credit") << "en" << "store_credit" << "Store credit";
    // A key that is not known falls back to the store credit label.
    QTest::newRow("unknown") << "en" << "voucher" << "Store credit";
    QTest::newRow("upi in Hindi stays") << "hi" << "upi" << "UPI";
  }
  void modeLabels() {
    QFETCH(QString, lang);
    QFETCH(QString, key);
    QFETCH(QString, label);
    // The label is looked up when mode() is called, so the language has to be set first.
    i18n::appLang().set(lang);
    QCOMPARE(ReturnScreen::mode(key), label);
    // Proves that the table is loaded and the switch works; without this an unchanged "UPI" would
    // say nothing.
    if (lang != QLatin1String("en"))
      QVERIFY(ReturnScreen::mode(QStringLiteral("cash")) != QStringLiteral("Cash"));
  }

  void modesAndCustomer_data() {
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("modes");
    QTest::addColumn<bool>("noCustomer");
    QTest::newRow("customer") << "4093" << "cash,upi,card,store_credit" << false;
    // Store credit needs a customer to belong to, so a walk-in bill does not offer it.
    QTest::newRow("walk-in") << "4094" << "cash,upi,card" << true;
  }
  void modesAndCustomer() {
    QFETCH(QString, bill);
    QFETCH(QString, modes);
    QFETCH(bool, noCustomer);
    R rig;
    Form f(rig);
    f.open(bill);
    QStringList keys;
    for (const QVariant& m : f.screen->modeRows())
      keys << m.toMap().value("key").toString();
    // Compares the order as well as the set of modes.
    QCOMPARE(keys.join(','), modes);
    QCOMPARE(f.screen->noCustomer(), noCustomer);
  }

  void lateBill_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("label");
    QTest::newRow("cashier") << "ravi" << "Accept a late return (the owner approves it)";
    QTest::newRow("owner") << "asha" << "Accept a late return";
  }
  // A late bill keeps the send button off until the late return is accepted; a late
  // return always waits for the owner when a cashier sends it.
  void lateBill() {
    QFETCH(QString, user);
    QFETCH(QString, label);
    R rig(user);
    Form f(rig);
    f.open(QStringLiteral("4061"));
    QVERIFY(f.screen->late());
    // 17 days against a window of 7 makes the bill late.
    QCOMPARE(f.screen->lateSubtitle(), QStringLiteral("Days since the bill: 17 · Return window (days): 7"));
    QCOMPARE(f.screen->lateLabel(), label);
    f.screen->plus(QStringLiteral("1"));
    f.screen->pickReason(QStringLiteral("wrong_item"));
    QVERIFY(f.quoted());
    QVERIFY(f.screen->quote());
    // The quote is there and the reason is chosen, so only the missing tick holds the button back.
    QVERIFY(!f.screen->canSend());
    f.screen->setLateOk(true);
    QVERIFY(f.screen->canSend());
    QVERIFY(!f.screen->quoteWaiting());  // the tick asks for no quote
    f.send();
    QVERIFY(f.screen->request());
    // The owner's own late return is made at once; the cashier's has to wait.
    QCOMPARE(f.screen->request()->value("status").toString(), user == QLatin1String("asha") ? "done" : "waiting");
    QCOMPARE(rig.posts(R::kSend).first().json()->value("late_ok"), QJsonValue(true));
  }

  // Several changes within the wait ask once, 350 ms after the last; the refund mode,
  // the late tick and the note ask for nothing.
  void quoteWaitsForTheLastChange() {
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4093"));
    // The presses fall at 0, 100 and 200 ms on the fake clock, which stands at 300 after the loop.
    for (int i = 0; i < 3; ++i) {
      f.screen->plus(QStringLiteral("1"));
      rig.device.clock.advance(100);
    }
    // 300 + 249 = 549 ms, which is 349 ms after the last press and 1 ms before the quote is due.
    rig.device.clock.advance(ReturnScreen::kQuoteWaitMs - 101);
    QVERIFY(f.screen->quoteWaiting());
    // Real time, so that a request sent too early would reach the backend before the count.
    QTest::qWait(100);
    QCOMPARE(rig.posts(R::kPreview).size(), 0);
    QVERIFY(f.quoted());
    QCOMPARE(rig.posts(R::kPreview).size(), 1);
    const QJsonObject body = R::body(rig.posts(R::kPreview).first());
    // The quote names the sale's own id, not the bill number typed by the user.
    QCOMPARE(body.value("sale_id"), QJsonValue(88093));
    const QJsonArray items = body.value("items").toArray();
    QCOMPARE(items.size(), 1);
    QVERIFY(items[0].toObject().value("qty").isDouble());
    QCOMPARE(items[0].toObject().value("qty").toDouble(), 3.0);
    QCOMPARE(items[0].toObject().value("key"), QJsonValue("1"));
    // No reason has been picked so far: a quote needs only lines and conditions, and good is the
    // default.
    QCOMPARE(items[0].toObject().value("condition"), QJsonValue("good"));
    // As sent: keys in order, the quantity a decimal.
    QCOMPARE(rig.posts(R::kPreview).first().body,
             QByteArray(R"({"sale_id":88093,"items":[{"key":"1","qty":3.0,"condition":"good"}]})"));
    QCOMPARE(f.summary("totalText"), QStringLiteral("₹755.00"));  // 3 × 265 less the spoon (₹40)
    QCOMPARE(f.screen->summaryMap().value("freeLines").toList().value(0).toString(),
             QStringLiteral("Free gift not brought back: Steel spoon × 1 · -₹40.00"));
    QCOMPARE(f.summary("taxLine"), QStringLiteral("incl. GST ₹37.86"));

    f.screen->pickMode(QStringLiteral("upi"));
    f.screen->setLateOk(true);
    f.screen->setNote(QStringLiteral("note"));
    QVERIFY(!f.screen->quoteWaiting());
    // Far beyond the wait, so a quote started by one of the three changes would show in the count.
    rig.device.clock.advance(2000);
    QTest::qWait(100);
    QCOMPARE(rig.posts(R::kPreview).size(), 1);

    // A condition change asks again.
    f.screen->setCondition(QStringLiteral("1"), QStringLiteral("damaged"));
    // The second request of this test.
    QVERIFY(f.quoted());
    QCOMPARE(rig.posts(R::kPreview).size(), 2);
  }

  // Nothing chosen: the quote and its error go at once, without a request.
  void zeroClearsTheQuote() {
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4094"));
    f.screen->plus(QStringLiteral("1"));
    f.screen->pickReason(QStringLiteral("wrong_item"));
    QVERIFY(f.quoted());
    QVERIFY(f.screen->canSend());
    // Up to 2 and back to 0. The first press already drops the quote; the last one must also end
    // the wait that the steps before it started.
    f.screen->plus(QStringLiteral("1"));
    f.screen->minus(QStringLiteral("1"));
    f.screen->minus(QStringLiteral("1"));
    QVERIFY(!f.screen->quote());
    QVERIFY(!f.screen->quoteError());
    QVERIFY(!f.screen->quoteWaiting());
    QVERIFY(!f.screen->canSend());
    rig.device.clock.advance(1000);
    QTest::qWait(100);
    // Still the single quote asked for before the steps back to 0.
    QCOMPARE(rig.posts(R::kPreview).size(), 1);
  }

  // An older quote that answers after a newer one is dropped; so is one that answers
  // after everything was set back to 0.
  void lateQuoteNeverOverwrites() {
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4093"));
    // Applies to one request, so the first quote is slow and the second is answered directly.
    rig.backend.setFault(R::kPreview, BackendFault::delay(700), 1);
    f.screen->plus(QStringLiteral("1"));
    rig.device.clock.advance(ReturnScreen::kQuoteWaitMs);
    // The first quote must have reached the backend before the choice changes; otherwise the two
    // changes would share one request and the delay would hit the wrong one.
    QTRY_COMPARE(rig.posts(R::kPreview).size(), 1);
    f.screen->plus(QStringLiteral("1"));
    QVERIFY(f.quoted());
    // 2 × 265 = 530. The overtaken quote was asked for one unit only.
    QCOMPARE(f.summary("totalText"), QStringLiteral("₹530.00"));
    QTest::qWait(1000);  // the first answer has come by now
    QCOMPARE(f.summary("totalText"), QStringLiteral("₹530.00"));

    rig.backend.setFault(R::kPreview, BackendFault::delay(500), 1);
    f.screen->plus(QStringLiteral("1"));
    rig.device.clock.advance(ReturnScreen::kQuoteWaitMs);
    QTRY_COMPARE(rig.posts(R::kPreview).size(), 3);
    // Back to 0 while the third quote is still held by its delay.
    for (int i = 0; i < 3; ++i)
      f.screen->minus(QStringLiteral("1"));
    // Longer than the 500 ms delay, so the answer has arrived and must have been ignored.
    QTest::qWait(800);
    QVERIFY(!f.screen->quote());
  }

  void quoteFailures_data() {
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("keepsQuote");
    QTest::newRow("refused") << false << "Only 1 of Amul Butter 500 g can still come back." << false;
    // The quote shown before belongs to the choice before the change: it goes.
    QTest::newRow("no answer") << true << kOffline << false;
  }
  // Starts from a good quote, so that a failure has something to replace, and ends with a good one
  // to show that the error does not stick.
  void quoteFailures() {
    QFETCH(bool, offline);
    QFETCH(QString, error);
    QFETCH(bool, keepsQuote);
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4093"));
    f.screen->pickReason(QStringLiteral("wrong_item"));
    f.screen->plus(QStringLiteral("4"));
    QVERIFY(f.quoted());
    QVERIFY(f.screen->canSend());
    // setQty() takes the quantity as given, whereas plus() would stop at the 1 still free.
    if (offline) {
      rig.backend.setRefuseConnections(true);
    } else {
      // The owner's other request holds the second butter: ask the backend for 2 anyway.
      f.screen->setQty(QStringLiteral("4"), 2);
    }
    // Starts the wait in the offline row, where nothing else has changed. In the other row it
    // joins the change of quantity, so one quote is asked for both.
    f.screen->setCondition(QStringLiteral("4"), QStringLiteral("damaged"));
    QVERIFY(f.quoted());
    QCOMPARE(f.screen->quoteErrorText(), error);
    QCOMPARE(f.screen->hasQuote(), keepsQuote);
    // Neither a refused quote nor a missing answer may leave the button on.
    QVERIFY(!f.screen->canSend());
    // A good quote afterwards clears the error.
    rig.backend.setRefuseConnections(false);
    // In the offline row the quantity is 1 already, and setting it again must still ask for a new
    // quote.
    f.screen->setQty(QStringLiteral("4"), 1);
    QVERIFY(f.quoted());
    QCOMPARE(f.screen->quoteErrorText(), QString());
    QVERIFY(f.screen->hasQuote());
  }

  // A quote belongs to the exact choice it was asked for: after any change of lines,
  // conditions or reason it is gone until the new choice is quoted, so nothing can be
  // sent on a refund that is not the one shown.
  void staleQuoteCannotBeSent_data() {
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("change");
    QTest::newRow("a quantity") << "4093" << "qty";
    // The bill above the limit is used here because its send label changes as well once the quote
    // is gone.
    QTest::newRow("a condition") << "4095" << "condition";
    QTest::newRow("the reason") << "4095" << "reason";
    QTest::newRow("a quantity, then no answer") << "4093" << "offline";
  }
  // Goes through a whole cycle: quoted and sendable, changed and blocked, quoted again and sent.
  void staleQuoteCannotBeSent() {
    QFETCH(QString, bill);
    QFETCH(QString, change);
    R rig;
    Form f(rig);
    QVERIFY(f.quotedOne(bill, QStringLiteral("1"), QStringLiteral("damaged")));
    QVERIFY(f.screen->canSend());
    // Bill 4095 is above the cashier limit: its quote says the return waits for the owner.
    QCOMPARE(f.screen->sendLabel(), bill == QLatin1String("4095") ? QStringLiteral("Send to the owner for approval")
                                                                  : QStringLiteral("Make the return"));

    if (change == QLatin1String("condition"))
      f.screen->setCondition(QStringLiteral("1"), QStringLiteral("good"));
    else if (change == QLatin1String("reason"))
      f.screen->pickReason(QStringLiteral("wrong_item"));
    else
      f.screen->plus(QStringLiteral("1"));
    // In the offline row the wait runs out and the failed answer is applied; in the other rows the
    // wait is left running. The checks after this hold for both.
    if (change == QLatin1String("offline")) {
      rig.backend.setRefuseConnections(true);
      QVERIFY(f.quoted());
      QCOMPARE(f.screen->quoteErrorText(), kOffline);
    } else {
      QVERIFY(f.screen->quoteWaiting());
    }
    QVERIFY(!f.screen->hasQuote());
    QVERIFY(f.screen->summaryMap().isEmpty());
    QVERIFY(!f.screen->canSend());
    // Without a quote it is not known whether the owner is needed, so the label falls back to the
    // plain one even for the bill above the limit.
    QCOMPARE(f.screen->sendLabel(), QStringLiteral("Make the return"));
    // Called although canSend() is false: send() itself has to refuse, not just the button.
    f.send();
    QCOMPARE(rig.posts(R::kSend).size(), 0);

    // Quoted again for the choice as it now stands, it can be sent.
    if (change == QLatin1String("offline")) {
      // The connection alone brings no new quote; it takes another change to start the wait.
      rig.backend.setRefuseConnections(false);
      f.screen->plus(QStringLiteral("1"));
    }
    QVERIFY(f.quoted());
    QVERIFY(f.screen->canSend());
    f.send();
    QCOMPARE(rig.posts(R::kSend).size(), 1);
    // What is sent is exactly what the last quote was asked for.
    QCOMPARE(itemsText(R::body(rig.posts(R::kSend).first())), itemsText(R::body(rig.posts(R::kPreview).last())));
  }

  // A quote still under way when the choice changes is never applied to the newer choice.
  void quoteOfAnOlderChoiceIsIgnored() {
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4093"));
    f.screen->pickReason(QStringLiteral("wrong_item"));
    QStringList shown;  // every quote total shown, with the quantity chosen at that moment
    QObject::connect(f.screen.get(), &ReturnScreen::stateChanged, f.screen.get(), [&] {
      if (f.screen->hasQuote())
        shown << money::qtyText(f.screen->qtys().value(QStringLiteral("1"))) + QLatin1Char('=') + f.summary("totalText");
    });
    // Holds the first quote until it is released, so the order of events does not depend on
    // timing.
    rig.backend.setFault(R::kPreview, BackendFault::hold(), 1);
    f.screen->plus(QStringLiteral("1"));
    rig.device.clock.advance(ReturnScreen::kQuoteWaitMs);
    QTRY_COMPARE(rig.posts(R::kPreview).size(), 1);
    f.screen->plus(QStringLiteral("1"));  // 2 now, while the quote of 1 is on its way

    // Watches the app's own network client. The released answer has to reach the app first, or the
    // checks below would pass just because it is still on its way.
    QSignalSpy finished(rig.api.client(), &QNetworkAccessManager::finished);
    QCOMPARE(rig.backend.releaseHeld(R::kPreview), 1);
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(!f.screen->hasQuote());
    QVERIFY(!f.screen->canSend());

    // The wait for 2 units is still pending, since the fake clock has not moved after the second
    // press.
    QVERIFY(f.quoted());
    QCOMPARE(rig.posts(R::kPreview).size(), 2);
    QCOMPARE(R::body(rig.posts(R::kPreview).last()).value("items").toArray().first().toObject().value("qty").toDouble(), 2.0);
    QVERIFY(f.screen->canSend());
    // A single entry: the total for 1 unit was never shown beside a quantity of 2.
    QCOMPARE(shown, QStringList{QStringLiteral("2=") + f.summary("totalText")});
  }

  // "Check again" puts the request's id into the path as one segment: a whole number as
  // such, a text percent-encoded, never as a query or a fragment.
  void checkAgainPath_data() {
    QTest::addColumn<QJsonValue>("id");
    QTest::addColumn<QString>("segment");  // as the backend decodes it
    QTest::newRow("whole number") << QJsonValue(7) << "7";
    // JSON has one number type, so 7.0 must give the segment "7" and not "7.0".
    QTest::newRow("whole number written as a decimal") << QJsonValue(7.0) << "7";
    QTest::newRow("text with a query and a fragment") << QJsonValue("7?x=1#") << "7?x=1#";
    // Without encoding of the percent sign the backend would read %41 as the letter A.
    QTest::newRow("text with blanks and percent") << QJsonValue("7 %41") << "7 %41";
  }
  void checkAgainPath() {
    QFETCH(QJsonValue, id);
    QFETCH(QString, segment);
    R rig;
    Form f(rig);
    // send() does nothing without a quote, so a complete choice is needed before the canned answer
    // can be met.
    QVERIFY(f.quotedOne(QStringLiteral("4094"), QStringLiteral("1"), QStringLiteral("wrong_item")));
    rig.backend.setFault(R::kSend,
                         BackendFault::answer(200, QJsonObject{{"request", QJsonObject{{"id", id}, {"status", "waiting"}}}}), 1);
    f.send();
    QVERIFY(f.screen->request());
    // Empties the log so that the next entry is the one from "Check again".
    rig.backend.clearLog();
    QCoro::waitFor(f.screen->checkAgain());
    QCOMPARE(rig.backend.requests().size(), 1);
    const BackendRequest asked = rig.backend.requests().first();
    QCOMPARE(asked.method, QStringLiteral("GET"));
    QCOMPARE(asked.path, R::kRequests + QLatin1Char('/') + segment);
    // An unencoded question mark would have moved "x=1" into the query.
    QCOMPARE(asked.rawQuery, QByteArray());
  }

  void summaryTexts_data() {
    QTest::addColumn<QByteArray>("quote");
    QTest::addColumn<double>("limit");
    QTest::addColumn<QString>("ownerLine");
    QTest::addColumn<QString>("tax");
    QTest::newRow("made at once") << QByteArray(R"({"total":150,"tax":22.88,"needs_owner":false})") << 2000.0 << ""
                                  << "incl. GST ₹22.88";
    // A tax of 0 gives no tax line, and a quote without the key is treated the same way in the
    // rows below.
    QTest::newRow("above the limit") << QByteArray(R"({"total":2450,"tax":0,"needs_owner":true,"late":false})") << 2000.0
                                     << "Above the limit — waits for the owner's approval. (Limit: ₹2,000.00)" << "";
    // With a limit of 0 there is no amount worth naming, so the text speaks of every return.
    QTest::newRow("every return waits") << QByteArray(R"({"total":20,"needs_owner":true,"late":false})") << 0.0
                                        << "Every cashier return waits for the owner's approval." << "";
    // 20 is far below the limit of 2,000: the late mark has its own text and goes before the
    // limit.
    QTest::newRow("late") << QByteArray(R"({"total":20,"needs_owner":true,"late":true})") << 2000.0
                          << "A late return waits for the owner's approval." << "";
  }
  // These are plain functions of the quote, so no rig and no screen are needed.
  void summaryTexts() {
    QFETCH(QByteArray, quote);
    QFETCH(double, limit);
    QFETCH(QString, ownerLine);
    QFETCH(QString, tax);
    const QJsonObject q = QJsonDocument::fromJson(quote).object();
    const bool needsOwner = q.value("needs_owner").toBool();
    const QVariantMap s = refund_view::summary(q, needsOwner, limit);
    QCOMPARE(s.value("ownerLine").toString(), ownerLine);
    QCOMPARE(s.value("taxLine").toString(), tax);
    QCOMPARE(s.value("ownerHint").toString(),
             needsOwner ? QStringLiteral("Give the money back only after the owner approves.") : QString());
    QCOMPARE(refund_view::sendLabel(needsOwner),
             needsOwner ? QStringLiteral("Send to the owner for approval") : QStringLiteral("Make the return"));
  }

  // A send whose answer was lost is sent again with the same client uid; the backend
  // makes the return once and answers the repeat with its first answer.
  void sendAgainKeepsTheUid() {
    R rig;
    Form f(rig);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    f.open(QStringLiteral("4094"));
    f.screen->plus(QStringLiteral("1"));
    f.screen->pickReason(QStringLiteral("other"));
    QVERIFY(f.quoted());
    QVERIFY(!f.screen->canSend());  // the written reason is missing
    // The blanks around the note are removed in the request, as the body below shows.
    f.screen->setNote(QStringLiteral("  Packet was torn "));
    QVERIFY(f.screen->canSend());
    QCOMPARE(f.screen->sendLabel(), QStringLiteral("Make the return"));

    // The backend makes the return and then drops the connection, once. To the screen this looks
    // the same as being offline.
    rig.backend.setFault(R::kSend, BackendFault::dropAfterCommit(), 1);
    f.send();
    QVERIFY(!f.screen->request());
    QVERIFY(!f.screen->sending());
    QCOMPARE(snacks.last().first().toString(), kOffline);
    // Quote, choice and uid survive the lost answer, so the same request can go out again.
    QVERIFY(f.screen->canSend());

    f.send();
    QVERIFY(f.screen->request());
    const QList<BackendRequest> sends = rig.posts(R::kSend);
    QCOMPARE(sends.size(), 2);
    const QJsonObject first = R::body(sends[0]);
    // The same uid is what lets the backend recognise the repeat.
    QCOMPARE(R::body(sends[1]).value("client_uid"), first.value("client_uid"));
    QCOMPARE(first.value("client_uid").toString(), f.screen->clientUid());
    QCOMPARE(first.value("sale_id"), QJsonValue(88094));
    // "Other" is sent as an empty pick, with the typed text in reason.
    QCOMPARE(first.value("reason_pick"), QJsonValue(""));
    QCOMPARE(first.value("reason"), QJsonValue("Packet was torn"));
    QCOMPARE(first.value("refund_mode"), QJsonValue("cash"));
    QCOMPARE(first.value("late_ok"), QJsonValue(false));
    QCOMPARE(itemsText(first), QStringLiteral("[{\"condition\":\"good\",\"key\":\"1\",\"qty\":1}]"));
    // As sent: the request's keys in order, one unit as 1.0; both posts alike.
    const QByteArray sent = QStringLiteral(R"({"client_uid":"%1","sale_id":88094,"items":[{"key":"1","qty":1.0,)"
                                           R"("condition":"good"}],"refund_mode":"cash","reason_pick":"",)"
                                           R"("reason":"Packet was torn","late_ok":false})")
                                .arg(f.screen->clientUid())
                                .toUtf8();
    // Byte for byte, because a parsed body would hide the order of keys and the decimal quantity.
    QCOMPARE(sends[0].body, sent);
    QCOMPARE(sends[1].body, sent);

    // Made once: one credit note, one unit counted as returned.
    QCOMPARE(f.result("status"), QStringLiteral("done"));
    QCOMPARE(f.result("title"), QStringLiteral("Credit note CN-9003"));
    QCOMPARE(f.result("line"), QStringLiteral("Give back: Cash"));
    QCOMPARE(f.result("totalText"), QStringLiteral("₹90.00"));
    QVERIFY(f.screen->done().value("canOpenNote").toBool());
    QCOMPARE(f.screen->done().value("returnId").toLongLong(), 97003);
    QCOMPARE(rig.state().value("returned").toObject().value("s12:88094:1").toDouble(), 1.0);
    // One above the id of the return just made, so the repeat used up no number.
    QCOMPARE(rig.state().value("next_return_id").toInteger(), 97004);
  }

  void sendFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("snack");
    QTest::newRow("refused") << 409 << "Stock count is running; try again later.";
    // Success without a request object is not taken as a return made; the user sees the offline
    // text.
    QTest::newRow("answer without request") << 200 << kOffline;
    QTest::newRow("server error") << 500 << "Server is busy.";
  }
  // The form must come through each failure unchanged, so that a second press sends the same
  // return.
  void sendFailures() {
    QFETCH(int, status);
    QFETCH(QString, snack);
    R rig;
    Form f(rig);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    f.open(QStringLiteral("4093"));
    f.screen->plus(QStringLiteral("5"));
    f.screen->pickReason(QStringLiteral("expired"));
    QVERIFY(f.quoted());
    const QString uid = f.screen->clientUid();
    // The canned answer is used for one request only; the second send reaches the backend's normal
    // handling.
    rig.backend.setFault(R::kSend, status == 200 ? BackendFault::answer(200, QJsonObject{{"ok", true}})
                                                 : BackendFault::answer(BackendReply::error(status, snack)),
                         1);
    f.send();
    QCOMPARE(snacks.last().first().toString(), snack);
    QVERIFY(!f.screen->request());
    // A new uid here would turn the second try into a different return.
    QCOMPARE(f.screen->clientUid(), uid);
    QCOMPARE(f.screen->qtys().value(QStringLiteral("5")), 1.0);
    QVERIFY(f.screen->canSend());
    f.send();
    QVERIFY(f.screen->request());
    QCOMPARE(R::body(rig.posts(R::kSend).last()).value("client_uid").toString(), uid);
    // A listed reason is sent by its key, unlike "other", which is sent empty.
    QCOMPARE(R::body(rig.posts(R::kSend).last()).value("reason_pick"), QJsonValue("expired"));
  }

  // Above the cashier limit the return waits; "Check again" shows the owner's decision.
  void waitingThenCheckAgain() {
    R rig;
    Form f(rig);
    f.open(QStringLiteral("4095"));
    f.screen->plus(QStringLiteral("1"));
    f.screen->pickReason(QStringLiteral("damaged"));
    QVERIFY(f.quoted());
    // Taken from the quote, so the label, the icon and the owner line are right before anything is
    // sent.
    QVERIFY(f.screen->needsOwner());
    QCOMPARE(f.screen->sendLabel(), QStringLiteral("Send to the owner for approval"));
    QCOMPARE(f.screen->sendIcon(), QStringLiteral("send"));
    QCOMPARE(f.summary("ownerLine"), QStringLiteral("Above the limit — waits for the owner's approval. (Limit: ₹2,000.00)"));
    f.send();
    QCOMPARE(f.result("status"), QStringLiteral("waiting"));
    QCOMPARE(f.result("title"), QStringLiteral("Sent to the owner for approval"));
    QCOMPARE(f.result("line"),
             QStringLiteral("Give the money back only after the owner approves. This phone is told when they decide."));
    QVERIFY(f.screen->done().value("canCheckAgain").toBool());
    QVERIFY(!f.screen->done().value("canOpenNote").toBool());
    // The id the backend gave the new request; the owner's decision and the check both use it.
    const qint64 id = f.screen->request()->value("id").toInteger();

    // A failed check changes nothing.
    rig.backend.setFault(R::kRequests + QLatin1Char('/') + QString::number(id), BackendFault::answer(500, QJsonObject()), 1);
    // The 500 answer is used up here, so the later check gets a real one.
    QCoro::waitFor(f.screen->checkAgain());
    QCOMPARE(f.result("status"), QStringLiteral("waiting"));

    // Goes through a separate client, so this screen learns of the decision only when it asks.
    rig.postAs(QStringLiteral("asha"), R::kRequests + QLatin1Char('/') + QString::number(id),
               QJsonObject{{"action", "approve"}});
    QCoro::waitFor(f.screen->checkAgain());
    QCOMPARE(f.result("status"), QStringLiteral("done"));
    QCOMPARE(f.result("title"), QStringLiteral("Credit note CN-9003"));
    QVERIFY(f.screen->done().value("canOpenNote").toBool());
    QVERIFY(!f.screen->done().value("canCheckAgain").toBool());

    // "Another return": the empty form again.
    f.screen->setCode(QStringLiteral("4095"));
    // Clears the field too, unlike a new lookup, which keeps its text.
    f.screen->another();
    QVERIFY(!f.screen->request());
    QVERIFY(!f.screen->hasBill());
    QVERIFY(!f.screen->quote());
    QCOMPARE(f.screen->code(), QString());
    QVERIFY(f.screen->showHint());
  }

  void rejectedResult() {
    // The result map is built straight from a request object. A rejected one shows the owner's
    // note as its line and offers no further check.
    QJsonObject request{{"id", 7}, {"status", "rejected"}, {"total", 175}, {"note", "The bottle was opened."}};
    const QVariantMap r = refund_view::result(request);
    QCOMPARE(r.value("title").toString(), QStringLiteral("The owner did not approve this return"));
    QCOMPARE(r.value("line").toString(), QStringLiteral("The bottle was opened."));
    QCOMPARE(r.value("tone").toString(), QStringLiteral("red"));
    QVERIFY(!r.value("canCheckAgain").toBool());
    // A finished request without a return_id has no credit note to open, whatever its status says.
    request.insert("status", "done");
    request.remove("return_id");
    QVERIFY(!refund_view::result(request).value("canOpenNote").toBool());
  }

  // Opened with a bill number: the field holds it and the lookup runs by itself.
  void openedWithABill() {
    R rig;
    Form f(rig, QStringLiteral("4093"));
    QCOMPARE(f.screen->code(), QStringLiteral("4093"));
    // The constructor starts the lookup but gives no task to wait for, so the check retries.
    QTRY_VERIFY(f.screen->hasBill());
  }

  // A closed screen drops late answers and its pending quote.
  void closingDropsResults() {
    R rig;
    // A plain pointer, so that the screen can be deleted in the middle of its work.
    auto* screen = new ReturnScreen(rig.app.get(), std::nullopt);
    QCoro::waitFor(screen->open(QStringLiteral("4093")));
    screen->plus(QStringLiteral("1"));
    // The first kind of unfinished work: a quote whose wait is still running.
    QVERIFY(screen->quoteWaiting());
    // The second kind: a lookup whose answer takes 300 ms and so arrives after the screen has
    // gone.
    rig.backend.setFault(R::kBill, BackendFault::delay(300));
    auto lookup = screen->open(QStringLiteral("4094"));
    delete screen;
    // Moves past the end of the wait, when the quote of a living screen would have been asked for.
    rig.device.clock.advance(1000);
    // Longer than the delay of the lookup, so its late answer arrives while the test is still
    // running.
    QTest::qWait(500);
    QCOMPARE(rig.posts(R::kPreview).size(), 0);
  }
};

// The tests share one process and one application object, so settings made in initTestCase() stay
// in force for all of them.
QTEST_MAIN(TestReturnScreen)
#include "test_return_screen.moc"
