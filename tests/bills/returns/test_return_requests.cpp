// The list of return requests without a window, against the HTTPS test backend: the
// cards, the owner's approval and rejection, the approval limit and the failures.
#include "i18n/i18n.h"
#include "returns_rig.h"
#include "screens/bills/returns_screen.h"
#include "ui/ask_dialogs.h"
#include "ui/snack_bar.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Checks ReturnsScreen from three sides: the tile maps it builds, the requests the backend logs
// and the texts sent to the snack bar. List loads the screen on a rig and answers the approval
// question from its approve flag, while the note and limit dialogs are answered by whatever
// presenter the test has set. A decision goes from question or dialog to one post and then, if the
// answer carries a request, to a reload of the lists. Rig state and faults must therefore be set
// before the step that meets them. The snack bar, the language and the presenter are global to the
// process, unlike the rig.
const QString kOffline = QStringLiteral("Could not reach TALVEX — check your internet connection.");

using R = ReturnsRig;

// The screen of a rig, loaded; answers "Approve this return?" with `approve`.
struct List {
  // The lambdas capture this, so a List must stay where it was built. Using the screen as context
  // object drops the connection and a pending answer when the screen is destroyed.
  explicit List(ReturnsRig& rig) : rig(rig), screen(std::make_unique<ReturnsScreen>(rig.app.get(), nullptr)) {
    QObject::connect(screen.get(), &ReturnsScreen::askApprove, screen.get(), [this](const QString& title, const QString& text) {
      asked << title + QLatin1Char('|') + text;
      // The flag is read when the question comes up, so a test sets approve before calling decide.
      // The zero timer then delivers the answer from the event loop, after the askApprove signal
      // has returned.
      const bool yes = approve;
      QTimer::singleShot(0, screen.get(), [this, yes] { screen->approveAnswered(yes); });
    });
    // The lists must be in place before a test reads tiles or picks a request out of the data.
    loaded();
  }
  // A timeout after 5 seconds is recorded as a failure of the running test, but this function only
  // returns to its caller.
  void loaded() { QVERIFY(QTest::qWaitFor([this] { return !screen->loading(); }, 5000)); }
  // Any list name other than "waiting" searches the recent tiles.
  QVariantMap tile(const char* list, qint64 id) const {
    const QVariantList tiles = QLatin1String(list) == QLatin1String("waiting") ? screen->waitingTiles() : screen->recentTiles();
    for (const QVariant& t : tiles)
      if (t.toMap().value("id").toLongLong() == id)
        return t.toMap();
    // A missing tile reads as false or as empty text for every key, so tests that expect a tile
    // check isEmpty() on its own.
    return {};
  }
  // Runs the decision to its end while the event loop turns, which also lets the zero timer of the
  // approval answer fire.
  void decide(qint64 id, const QString& action) {
    QCoro::waitFor(screen->decide(requestOf(id), action));
  }
  // Takes the raw request from the loaded data, not the tile made for display. It must be called
  // while the request is still in the waiting list; otherwise the object is empty.
  QJsonObject requestOf(qint64 id) const {
    for (const QJsonValue& v : screen->data()->value("waiting").toArray())
      if (v.toObject().value("id").toInteger() == id)
        return v.toObject();
    return {};
  }

  // Held by reference: the rig must be declared before the List so that the screen is destroyed
  // first.
  ReturnsRig& rig;
  std::unique_ptr<ReturnsScreen> screen;
  // The answer to the next approval question; true unless a test changes it.
  bool approve = true;
  // One "title|text" entry per question, so comparing the whole list also proves how often was
  // asked.
  QStringList asked;
};

// Builds a finished request and lays extra over it: a null value removes the key and any other
// value replaces it. {"reason", QJsonValue()} thus gives a request with no reason at all, not one
// with an empty reason.
QJsonObject request(const QJsonObject& extra) {
  // 14:30 UTC is 20:00 in India, which is the time the tile texts expect.
  QJsonObject r{{"id", 9}, {"status", "done"}, {"bill_no", 4101}, {"total", 120}, {"reason", "Wrong item"},
                {"refund_mode", "upi"}, {"requested_by", "Asha Patil"}, {"at", "2026-12-16T14:30:00Z"},
                {"items", QJsonArray{QJsonObject{{"name", "Bread"}, {"qty", 1}, {"condition", "good"}}}}};
  for (auto it = extra.begin(); it != extra.end(); ++it) {
    if (it.value().isNull())
      r.remove(it.key());
    else
      r.insert(it.key(), it.value());
  }
  return r;
}

}  // namespace

// Every slot works on a rig of its own, so decisions and limits changed in one test do not reach
// the next. Only the process-wide settings need the reset in init() and cleanup().
class TestReturnRequests : public QObject {
  Q_OBJECT

private slots:
  // The expected texts are English, whatever language was set before.
  void init() { i18n::appLang().set(QStringLiteral("en")); }
  // Presenters here capture local variables by reference, so none may outlive its test. QTest runs
  // this after a failed test too.
  void cleanup() { ask::setPresenter({}); }

  // A cashier sees no limit card and no decision buttons.
  void cashierList() {
    R rig;
    List l(rig);
    QVERIFY(!l.screen->owner());
    // The heading names the owner to a cashier and carries the number of waiting requests.
    QCOMPARE(l.screen->waitingHeading(), QStringLiteral("Waiting for the owner (1)"));
    const QVariantMap waiting = l.tile("waiting", 501);
    QCOMPARE(waiting.value("title").toString(), QStringLiteral("4093 · Sunita Deshmukh"));
    QCOMPARE(waiting.value("totalText").toString(), QStringLiteral("₹285.00"));
    QCOMPARE(waiting.value("itemsLine").toString(), QStringLiteral("Amul Butter 500 g × 1"));
    QCOMPARE(waiting.value("reasonLine").toString(), QStringLiteral("Reason: Customer changed their mind · Cash"));
    QCOMPARE(waiting.value("metaLine").toString(), QStringLiteral("Ravi Kulkarni · 10:35 Today"));
    // The flag comes with the tile, so the view does not need to know the role.
    QVERIFY(!waiting.value("canDecide").toBool());

    // Newest first: today 10:10, yesterday 20:00, then the older one.
    QStringList order;
    for (const QVariant& t : l.screen->recentTiles())
      order << t.toMap().value("id").toString();
    QCOMPARE(order.join(','), QStringLiteral("498,495,490"));
    const QVariantMap done = l.tile("recent", 498);
    // A damaged item carries its condition in brackets.
    QCOMPARE(done.value("itemsLine").toString(), QStringLiteral("Surf Excel 1 kg × 1 (damaged)"));
    QCOMPARE(done.value("metaLine").toString(), QStringLiteral("Ravi Kulkarni · 10:10 Today · approved by Asha Patil"));
    QCOMPARE(done.value("returnId").toLongLong(), 97002);
    QCOMPARE(done.value("noteButton").toString(), QStringLiteral("Credit note CN-9002"));
    const QVariantMap rejected = l.tile("recent", 495);
    // The late mark stands between the time and the decider.
    QCOMPARE(rejected.value("metaLine").toString(),
             QStringLiteral("Ravi Kulkarni · 20:00 Yesterday · late · rejected by Asha Patil"));
    QCOMPARE(rejected.value("note").toString(), QStringLiteral("The bottle was opened."));
    QCOMPARE(rejected.value("tone").toString(), QStringLiteral("red"));
    // Older than yesterday, the day is a written date instead of a word. No decider is named here.
    QCOMPARE(l.tile("recent", 490).value("metaLine").toString(), QStringLiteral("Asha Patil · 15:45 15-12-2026"));
  }

  // The column "line" names the key of the tile map that is compared; the other keys are not
  // looked at.
  void tileTexts_data() {
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    // The decider is the requester of the base request, so "approved by" would only repeat the
    // name and is left out.
    QTest::newRow("decided by its requester") << QJsonObject{{"decided_by", "Asha Patil"}} << "metaLine"
                                              << "Asha Patil · 20:00 Yesterday";
    // The empty reason keeps its place, which leaves two blanks before the dot.
    QTest::newRow("no reason") << QJsonObject{{"reason", QJsonValue()}} << "reasonLine" << "Reason:  · UPI";
    QTest::newRow("no items") << QJsonObject{{"items", QJsonValue()}} << "itemsLine" << "";
    QTest::newRow("no time") << QJsonObject{{"at", QJsonValue()}} << "metaLine" << "Asha Patil · ";
    // return_id alone brings the button; the missing number leaves a trailing blank.
    QTest::newRow("credit note without number") << QJsonObject{{"return_id", 5}} << "noteButton" << "Credit note ";
    // The status decides: while a request waits, a decided_by in the data is not shown.
    QTest::newRow("waiting has no decider") << QJsonObject{{"status", "waiting"}, {"decided_by", "Someone"}} << "metaLine"
                                            << "Asha Patil · 20:00 Yesterday";
  }
  // The tile is built directly from the given object, so there is no need to wait for the screen's
  // own load.
  void tileTexts() {
    QFETCH(QJsonObject, extra);
    QFETCH(QString, line);
    QFETCH(QString, expected);
    R rig;
    ReturnsScreen screen(rig.app.get(), nullptr);
    QCOMPARE(screen.tile(request(extra), true).value(line).toString(), expected);
  }

  // Approving asks first; "Cancel" sends nothing; "Approve" makes the credit note,
  // says so and reloads the lists.
  void approve() {
    R rig(QStringLiteral("asha"));
    List l(rig);
    // Counts only what the snack bar shows from here on. last() needs at least one entry.
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QVERIFY(l.screen->owner());
    QCOMPARE(l.screen->waitingHeading(), QStringLiteral("Waiting for your approval (1)"));
    QVERIFY(l.tile("waiting", 501).value("canDecide").toBool());

    // First pass: the question is answered with no, so decide() ends without a post.
    l.approve = false;
    l.decide(501, QStringLiteral("approve"));
    QCOMPARE(l.asked, QStringList{QStringLiteral("Approve this return?|The credit note is made now and the money goes back "
                                                 "to the customer.\nRefund: ₹285.00")});
    QCOMPARE(rig.posts(R::kRequests + QStringLiteral("/501")).size(), 0);

    l.approve = true;
    // Holds the answer back for 300 ms, once, so that the busy state can be seen from outside.
    rig.backend.setFault(R::kRequests + QStringLiteral("/501"), BackendFault::delay(300), 1);
    // Not waited for, because the checks below must run while the post is under way; the task is
    // kept in run meanwhile.
    auto run = l.screen->decide(l.requestOf(501), QStringLiteral("approve"));
    QTRY_VERIFY(l.screen->busy().contains(501));
    // The request stays in the waiting list until the backend has answered; only its busy flag
    // changes.
    QVERIFY(!l.tile("waiting", 501).isEmpty());
    QVERIFY(l.tile("waiting", 501).value("busy").toBool());
    // A second press meanwhile decides nothing twice.
    QCoro::waitFor(l.screen->decide(l.requestOf(501), QStringLiteral("approve")));
    QTRY_VERIFY(l.screen->busy().isEmpty());
    // One post from two presses; the cancelled attempt before them sent none.
    QCOMPARE(rig.posts(R::kRequests + QStringLiteral("/501")).size(), 1);
    QCOMPARE(R::body(rig.posts(R::kRequests + QStringLiteral("/501")).first()), QJsonObject({{"action", "approve"}}));
    QCOMPARE(snacks.last().first().toString(), QStringLiteral("Credit note CN-9003"));
    // Read without further waiting, so the reloaded lists must already be in place when busy
    // becomes empty.
    QCOMPARE(l.screen->waitingTiles().size(), 0);
    QCOMPARE(l.tile("recent", 501).value("status").toString(), QStringLiteral("done"));
    QCOMPARE(l.tile("recent", 501).value("metaLine").toString(),
             QStringLiteral("Ravi Kulkarni · 10:35 Today · approved by Asha Patil"));
  }

  void reject_data() {
    QTest::addColumn<QString>("note");
    QTest::newRow("without a note") << "";
    QTest::newRow("with a note") << "No receipt with the goods";
  }
  // Runs the dialog twice on the same request, first cancelled and then accepted, to show that
  // only the second one reaches the backend.
  void reject() {
    QFETCH(QString, note);
    R rig(QStringLiteral("asha"));
    List l(rig);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    QString asked;
    // Joins what the dialog would show into one text. "|required" would appear at its end if an
    // empty note were not accepted.
    ask::setPresenter([&asked](QObject*, AskDialog* dialog) {
      auto* text = qobject_cast<AskText*>(dialog);
      asked = dialog->title() + QLatin1Char('|') + text->hint() + QLatin1Char('|') + text->okLabel() +
              (text->required() ? QStringLiteral("|required") : QString());
      dialog->cancel();
    });
    l.decide(501, QStringLiteral("reject"));
    QCOMPARE(asked, QStringLiteral("Reject this return?|Why not (optional)|Reject"));
    QCOMPARE(rig.posts(R::kRequests + QStringLiteral("/501")).size(), 0);

    ask::setPresenter([note](QObject*, AskDialog* dialog) { dialog->accept(note); });
    l.decide(501, QStringLiteral("reject"));
    // The note is sent even when it is empty, whereas an approval posts the action alone.
    QCOMPARE(R::body(rig.posts(R::kRequests + QStringLiteral("/501")).first()),
             QJsonObject({{"action", "reject"}, {"note", note}}));
    QCOMPARE(snacks.last().first().toString(), QStringLiteral("Rejected"));
    QCOMPARE(l.tile("recent", 501).value("status").toString(), QStringLiteral("rejected"));
    QCOMPARE(l.tile("recent", 501).value("note").toString(), note);
  }

  void decisionFailures_data() {
    QTest::addColumn<int>("kind");  // 0 refused by the backend, 1 no answer, 2 answer without request
    QTest::addColumn<QString>("snack");
    QTest::newRow("refused") << 0 << "This return has already been decided.";
    QTest::newRow("no answer") << 1 << kOffline;
    // A 200 answer without a request object counts as no usable answer and gives the same text as
    // a lost connection.
    QTest::newRow("no request in the answer") << 2 << kOffline;
  }
  // Each kind of failure must leave the screen ready for another try, with nothing marked busy.
  void decisionFailures() {
    QFETCH(int, kind);
    QFETCH(QString, snack);
    R rig(QStringLiteral("asha"));
    List l(rig);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    const QString path = R::kRequests + QStringLiteral("/501");
    // The list was loaded before this call, so the screen still offers a request that the backend
    // has already decided.
    if (kind == 0)  // decided on another device meanwhile
      rig.postAs(QStringLiteral("asha"), path, QJsonObject{{"action", "reject"}});
    if (kind == 1) {
      // Shortens the wait for a silent backend to 2 seconds, so the stalled post ends as a failure
      // within the test.
      rig.api.setStallTimeout(2000);
      rig.backend.setFault(path, BackendFault::stall(), 1);
    }
    if (kind == 2)
      rig.backend.setFault(path, BackendFault::answer(200, QJsonObject{{"ok", true}}), 1);
    l.decide(501, QStringLiteral("approve"));
    QCOMPARE(snacks.last().first().toString(), snack);
    QVERIFY(l.screen->busy().isEmpty());
    // Also holds when a reload has taken the tile away, because a missing tile reads as not busy.
    QVERIFY(!l.tile("waiting", 501).value("busy").toBool());
  }

  // The snack bar tells what the backend made of the decision: a credit note, a
  // rejection, or a request that is still waiting (shown as such, kept in the list).
  void decisionOutcomes_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("snack");
    QTest::newRow("done") << "done" << "Credit note CN-9100";
    QTest::newRow("rejected") << "rejected" << "Rejected";
    QTest::newRow("still waiting") << "waiting" << "Still waiting for approval";
    // An empty status here means that the key is left out of the answer.
    QTest::newRow("no status") << "" << "Still waiting for approval";
    // An unknown status is shown as it came.
    QTest::newRow("a status without a label") << "on_hold" << "on_hold";
  }
  void decisionOutcomes() {
    QFETCH(QString, status);
    QFETCH(QString, snack);
    R rig(QStringLiteral("asha"));
    List l(rig);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    // The credit note number is present in every row, so the other rows prove that the status
    // chooses the text, not the number.
    QJsonObject decided{{"id", 501}, {"return_no", "CN-9100"}};
    if (!status.isEmpty())
      decided.insert("status", status);
    // The canned answer replaces the backend's own handling, so its stored request is not changed.
    rig.backend.setFault(R::kRequests + QStringLiteral("/501"), BackendFault::answer(200, QJsonObject{{"request", decided}}),
                         1);
    // Counted after the first load, so that exactly one more is expected.
    const int loads = rig.gets(R::kRequests).size();
    l.decide(501, QStringLiteral("approve"));
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks.last().first().toString(), snack);
    // The lists come again from the backend, which still holds the request as waiting.
    QCOMPARE(rig.gets(R::kRequests).size(), loads + 1);
    QVERIFY(!l.tile("waiting", 501).isEmpty());
    QVERIFY(l.screen->busy().isEmpty());
  }

  // The typed limit is posted as the number it is; below zero is refused on the device.
  void limitValues_data() {
    QTest::addColumn<QString>("typed");
    // The sign separates the two kinds of row, since a posted limit is zero or more.
    QTest::addColumn<double>("posted");  // -1: nothing posted
    QTest::addColumn<QString>("snack");
    QTest::newRow("whole") << "2000" << 2000.0 << "";
    QTest::newRow("with paise and blanks") << " 2500.50 " << 2500.5 << "";
    // Zero is a valid limit and must not be taken for missing input.
    QTest::newRow("zero") << "0" << 0.0 << "";
    QTest::newRow("below zero") << "-500" << -1.0 << "The limit cannot be below zero.";
    // Just below the border: rounding to whole rupees would turn it into an allowed 0.
    QTest::newRow("a paisa below zero") << "-0.01" << -1.0 << "The limit cannot be below zero.";
  }
  void limitValues() {
    QFETCH(QString, typed);
    QFETCH(double, posted);
    QFETCH(QString, snack);
    R rig(QStringLiteral("asha"));
    List l(rig);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    ask::setPresenter([typed](QObject*, AskDialog* dialog) { dialog->accept(typed); });
    QCoro::waitFor(l.screen->changeLimit());
    if (posted < 0) {
      QCOMPARE(rig.posts(R::kLimit).size(), 0);
      QCOMPARE(snacks.size(), 1);
      QCOMPARE(snacks.last().first().toString(), snack);
      // The stored limit of this store is still the 2,000 it started with.
      QCOMPARE(rig.state().value("limit").toObject().value("s12").toDouble(), 2000.0);
      return;
    }
    QCOMPARE(rig.posts(R::kLimit).size(), 1);
    QCOMPARE(R::body(rig.posts(R::kLimit).first()).value("limit").toDouble(), posted);
    QCOMPARE(rig.state().value("limit").toObject().value("s12").toDouble(), posted);
    // A saved limit shows no snack.
    QCOMPARE(snacks.size(), 0);
  }

  // A limit of 0: every cashier return waits; "Change" starts at 0 and posts the number.
  void changeLimit() {
    R rig(QStringLiteral("asha"));
    // toObject() returns a copy, so the changed object has to be put back into the state, and
    // before the List loads it.
    QJsonObject limits = rig.state().value("limit").toObject();
    limits.insert("s12", 0);
    rig.state().insert("limit", limits);
    List l(rig);
    QCOMPARE(l.screen->limitTitle(), QStringLiteral("Every cashier return waits for you"));
    QCOMPARE(l.screen->limitSubtitle(), QStringLiteral("Late returns always wait. Your own returns are made at once."));

    QString asked;
    // Records the dialog and cancels it, which must leave the limit unposted.
    ask::setPresenter([&asked](QObject*, AskDialog* dialog) {
      auto* number = qobject_cast<AskNumber*>(dialog);
      asked = dialog->title() + QLatin1Char('|') + number->initialText() + QLatin1Char('|') + number->label() +
              QLatin1Char('|') + number->helper();
      dialog->cancel();
    });
    QCoro::waitFor(l.screen->changeLimit());
    QCOMPARE(asked, QStringLiteral("Cashier returns: approval limit|0|₹|Above this refund a cashier's return waits for "
                                   "you. 0 = every one waits."));
    QCOMPARE(rig.posts(R::kLimit).size(), 0);

    const int loads = rig.gets(R::kRequests).size();
    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->accept(QStringLiteral("2000")); });
    QCoro::waitFor(l.screen->changeLimit());
    QCOMPARE(R::body(rig.posts(R::kLimit).first()).value("limit"), QJsonValue(2000.0));
    // The parsed comparison cannot tell 2000 from 2000.0; only the raw bytes show the decimal
    // form.
    QCOMPARE(rig.posts(R::kLimit).first().body, QByteArray(R"({"limit":2000.0})"));  // as sent: a decimal
    QCOMPARE(rig.gets(R::kRequests).size(), loads + 1);
    QCOMPARE(l.screen->limitTitle(), QStringLiteral("Approval limit for cashier returns: ₹2,000.00"));
    QCOMPARE(l.screen->limitSubtitle(),
             QStringLiteral("Above it a cashier's return waits for you. Late returns always wait. Your own returns are made at once."));
  }

  // The screen opens the dialog and posts for a cashier as well; the refusal comes from the
  // backend and its limit stays as it was.
  void changeLimitRefused() {
    R rig;  // a cashier reaching the limit anyway
    List l(rig);
    QSignalSpy snacks(&SnackBar::instance(), &SnackBar::shown);
    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->accept(QStringLiteral("500")); });
    QCoro::waitFor(l.screen->changeLimit());
    QCOMPARE(snacks.last().first().toString(), QStringLiteral("You do not have access to this."));
    QCOMPARE(rig.state().value("limit").toObject().value("s12").toDouble(), 2000.0);
  }

  // A failed load shows its text and keeps the lists; a return started here reloads.
  void loadFailureKeepsTheLists() {
    R rig;
    List l(rig);
    // Refused only after the first load, so there are lists to keep.
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(l.screen->load());
    QCOMPARE(l.screen->errorText(), kOffline);
    // Still the three recent returns of the first load.
    QCOMPARE(l.screen->recentTiles().size(), 3);
    rig.backend.setRefuseConnections(false);

    // newReturn() only emits the signal; opening the form is left to the receiver.
    QSignalSpy open(l.screen.get(), &ReturnsScreen::openReturnScreen);
    l.screen->newReturn();
    QCOMPARE(open.size(), 1);
    const int loads = rig.gets(R::kRequests).size();
    // Starts the reload without handing back a task to wait for, hence the retrying checks.
    l.screen->returnClosed();
    QTRY_COMPARE(rig.gets(R::kRequests).size(), loads + 1);
    QTRY_COMPARE(l.screen->errorText(), QString());
  }

  // A decision whose question is answered after the screen closed sends nothing.
  void closedBeforeTheAnswer() {
    R rig(QStringLiteral("asha"));
    // A plain pointer without List, because List would answer the approval question and this test
    // needs it left open.
    auto* screen = new ReturnsScreen(rig.app.get(), nullptr);
    QVERIFY(QTest::qWaitFor([screen] { return screen->hasData(); }, 5000));
    QJsonObject waiting = screen->data()->value("waiting").toArray().first().toObject();
    // Stops at the unanswered question; run keeps the task while the screen is deleted.
    auto run = screen->decide(waiting, QStringLiteral("approve"));
    delete screen;
    // Gives a stray post time to reach the backend before the count.
    QTest::qWait(200);
    QCOMPARE(rig.posts(R::kRequests + QStringLiteral("/501")).size(), 0);
  }
};

// One process runs the slots one after another. The class is declared in a .cpp, so its generated
// moc code has to be included here.
QTEST_MAIN(TestReturnRequests)
#include "test_return_requests.moc"
