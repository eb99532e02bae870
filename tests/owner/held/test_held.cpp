// The held messages without a window, against the HTTPS test backend: the cards,
// sending and rejecting one message, select mode, bulk actions and failures.
#include "i18n/i18n.h"
#include "screens/owner/held_screen.h"
#include "today_rig.h"
#include "ui/snack_bar.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A GET on this path lists the messages, and a POST to it with "/<id>" appended acts on one of
// them; kBulk takes a POST for several.
const QString kHeld = QStringLiteral("/api/v1/store/held");
const QString kBulk = QStringLiteral("/api/v1/store/held/bulk");
// The text expected when the backend cannot be reached, both in the snack bar after an action and
// as the screen's error after a load.
const QString kOffline = QString::fromUtf8("Could not reach TALVEX — check your internet connection.");

// The screen of a rig, loaded; answers every confirmation with `yes`.
struct Held {
  // The handlers capture `this`, so a Held must stay where it was built. It uses the rig's app and
  // backend, so declare the rig first, and set up faults or messages for the first load before
  // constructing this.
  explicit Held(TodayRig& rig) : screen(std::make_unique<HeldScreen>(rig.app.get(), nullptr)) {
    QObject::connect(screen.get(), &HeldScreen::askConfirm, screen.get(),
                     [this](const QString& title, const QString& content, const QString& yesLabel) {
                       // One entry per question, as "title|content|button label", the form in
                       // which the tests spell their expected questions.
                       asked << title + QLatin1Char('|') + content + QLatin1Char('|') + yesLabel;
                       // Copied when the question is asked, so a later change of `yes` does not
                       // alter an answer already on its way.
                       const bool answer = yes;
                       // The answer comes on a later turn of the event loop, as a user's would,
                       // not from inside the signal that asks. With the screen as context, the
                       // timer's call is dropped if the screen is destroyed first.
                       QTimer::singleShot(0, screen.get(), [this, answer] { screen->confirmAnswered(answer); });
                     });
    // Waits for the first load to end, whether it succeeded or not; loadFailures relies on getting
    // a screen whose load failed. The wait runs the event loop, which the network answers need.
    QVERIFY(QTest::qWaitFor([this] { return !screen->loading(); }, 5000));
  }
  QStringList ids() const {
    QStringList out;
    for (const QVariant& c : screen->cards())
      out << c.toMap().value("id").toString();
    return out;
  }
  // Gives an empty map for an id that is not listed, so later value() calls yield empty values and
  // the comparison fails rather than crashes.
  QVariantMap card(qint64 id) const {
    for (const QVariant& c : screen->cards())
      if (c.toMap().value("id").toLongLong() == id)
        return c.toMap();
    return {};
  }
  // Finds the message as raw JSON, the form act() takes, whereas card() gives the values prepared
  // for the view. The list is dereferenced, so call this after a load has succeeded.
  QJsonObject message(qint64 id) const {
    for (const QJsonObject& m : *screen->messages())
      if (m.value("id").toInteger() == id)
        return m;
    return {};
  }

  // Held by pointer so that a test can close the screen with reset() while an action is still
  // running.
  std::unique_ptr<HeldScreen> screen;
  bool yes = true;
  QStringList asked;
};

// The store's held messages at the backend.
void setMessages(TodayRig& rig, const QJsonArray& list) {
  // `state` is a reference into the backend's data, but toObject() returns a copy, so the changed
  // object has to be inserted again to take effect. A screen already open sees the new list only
  // after load().
  QJsonObject& state = rig.backend.data(QStringLiteral("held"));
  QJsonObject all = state.value("messages").toObject();
  all.insert("s12", list);
  state.insert("messages", all);
}

}  // namespace

class TestHeld : public QObject {
  Q_OBJECT

private slots:
  // Runs before each test and each data row, because the expected texts are English and the
  // language setting is shared by the whole process.
  void init() { i18n::appLang().set(QStringLiteral("en")); }

  void cards() {
    TodayRig rig;
    Held h(rig);
    QCOMPARE(h.screen->title(), QStringLiteral("Messages waiting for approval"));
    QCOMPARE(h.ids().join(','), QStringLiteral("101,102,103"));
    QCOMPARE(h.card(101).value("title").toString(), QStringLiteral("Your bill B-1042"));
    QCOMPARE(h.card(102).value("title").toString(), QStringLiteral("Credit reminder"));  // empty subject
    QCOMPARE(h.card(103).value("title").toString(), QStringLiteral("Order ready"));      // no subject
    QCOMPARE(h.card(101).value("subtitle").toString(), QString::fromUtf8("rahul@example.test · 08:40 Today"));
    QCOMPARE(h.card(103).value("subtitle").toString(), QString::fromUtf8("+91 98220 55502 · 17:30 Yesterday"));
    QCOMPARE(h.card(101).value("icon").toString(), QStringLiteral("email"));
    QCOMPARE(h.card(102).value("icon").toString(), QStringLiteral("chat"));
    QCOMPARE(h.card(103).value("icon").toString(), QStringLiteral("sms"));
    QVERIFY(!h.screen->empty());
  }

  void emptyOutbox() {
    TodayRig rig;
    QJsonObject& state = rig.backend.data(QStringLiteral("held"));
    QJsonObject all = state.value("messages").toObject();
    all.insert("s12", QJsonArray());
    state.insert("messages", all);
    Held h(rig);
    QVERIFY(h.screen->loaded());
    // empty() alone does not tell a vacant outbox from a list that could not be fetched, so the
    // test also requires loaded() and no error.
    QVERIFY(h.screen->empty());
    QVERIFY(h.screen->error() == std::nullopt);
  }

  // One message: asks first, posts its action, leaves the list without a reload.
  void single_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("snack");
    QTest::newRow("send") << qint64(101) << "approve"
                          << QStringLiteral("Send this message now?|To: rahul@example.test|Send now") << "Sent";
    QTest::newRow("reject") << qint64(102) << "reject" << QStringLiteral("Reject this message?|It will never be sent.|Reject")
                            << "Rejected";
    // The request succeeds but the backend reports that the message did not go out. The snack bar
    // says so, yet the card leaves the list just as after a delivery.
    QTest::newRow("not delivered still leaves") << qint64(103) << "approve"
                                                << QStringLiteral("Send this message now?|To: +91 98220 55502|Send now")
                                                << QString::fromUtf8("Could not send — check the email / WhatsApp settings on the website.");
  }
  void single() {
    QFETCH(qint64, id);
    QFETCH(QString, action);
    QFETCH(QString, question);
    QFETCH(QString, snack);
    TodayRig rig;
    Held h(rig);
    // waitFor runs the event loop until the action ends, so the queued confirmation and the
    // network answer are both handled inside this call.
    QCoro::waitFor(h.screen->act(h.message(id), action));
    QCOMPARE(h.asked, QStringList{question});
    const auto posts = rig.requests("POST", kHeld + QLatin1Char('/') + QString::number(id));
    QCOMPARE(posts.size(), 1);
    QCOMPARE(TodayRig::body(posts.first()), QJsonObject({{"action", action}}));
    QCOMPARE(SnackBar::instance().text(), snack);
    QVERIFY(!h.ids().contains(QString::number(id)));
    QVERIFY(h.screen->busy().isEmpty());
    // The one GET is the first load, so the card was taken out of the local list rather than by
    // fetching again.
    QCOMPARE(rig.requests("GET", kHeld).size(), 1);
  }

  void singleDeclinedOrFailed() {
    TodayRig rig;
    Held h(rig);
    h.yes = false;
    QCoro::waitFor(h.screen->act(h.message(101), QStringLiteral("approve")));
    QVERIFY(rig.requests("POST", kHeld + QStringLiteral("/101")).isEmpty());

    h.yes = true;
    // The final 1 limits the fault to one request. The backend's own error text is what the snack
    // bar must show.
    rig.backend.setFault(kHeld + QStringLiteral("/101"), BackendFault::answer(500, QJsonObject{{"error", "Mail server down"}}), 1);
    QCoro::waitFor(h.screen->act(h.message(101), QStringLiteral("approve")));
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Mail server down"));
    QCOMPARE(h.ids().size(), 3);
    // The message must stop being busy after a failure too, or it could not be tried again; the
    // next step acts on the same one.
    QVERIFY(h.screen->busy().isEmpty());

    // With no connection there is no answer to take a text from, so the fixed offline message is
    // expected instead.
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(h.screen->act(h.message(101), QStringLiteral("reject")));
    QCOMPARE(SnackBar::instance().text(), kOffline);
    QCOMPARE(h.ids().size(), 3);
  }

  void selecting() {
    TodayRig rig;
    Held h(rig);
    h.screen->startSelecting();
    QCOMPARE(h.screen->title(), QStringLiteral("0 selected"));
    QCOMPARE(h.screen->bulkRejectText(), QStringLiteral("Reject (0)"));
    QCOMPARE(h.screen->selectAllText(), QStringLiteral("Select all"));
    h.screen->pick(103, true);
    h.screen->pick(101, true);
    QCOMPARE(h.screen->selectAllText(), QStringLiteral("Select all"));
    h.screen->toggleAll();
    // The selection keeps the order of picking, and toggleAll() appends what was missing: 103 and
    // 101 stay in front and 102 follows.
    QCOMPARE(h.screen->selected(), QList<qint64>({103, 101, 102}));
    QCOMPARE(h.screen->selectAllText(), QStringLiteral("Select none"));
    QCOMPARE(h.screen->title(), QStringLiteral("3 selected"));
    // With everything selected, the same call clears the selection instead.
    h.screen->toggleAll();
    QVERIFY(h.screen->selected().isEmpty());

    // Nothing selected: no question, no post.
    QCoro::waitFor(h.screen->bulk(QStringLiteral("reject")));
    QVERIFY(h.asked.isEmpty());

    // A reload drops an id no longer listed.
    h.screen->pick(102, true);
    h.screen->pick(101, true);
    // A second signed-in client changes the store behind the screen's back, so the screen can
    // learn of it only through its own reload.
    Api other(rig.backend.baseUrl(), rig.backend.caCertificates());
    other.setToken(rig.backend.issueToken(QStringLiteral("asha")));
    QJsonObject reject{{"action", "reject"}};
    QCoro::waitFor(other.postJson(kHeld + QStringLiteral("/102"), reject));
    QCoro::waitFor(h.screen->load());
    // 102 was rejected elsewhere and goes; 101 is still listed and stays selected through the
    // reload.
    QCOMPARE(h.screen->selected(), QList<qint64>({101}));
    h.screen->stopSelecting();
    QVERIFY(!h.screen->selecting());
    QVERIFY(h.screen->selected().isEmpty());
  }

  // Unticking removes the id again; every change of the selection is announced and
  // reaches the rows of the view.
  void untick() {
    TodayRig rig;
    Held h(rig);
    // Checks the model's consistency on each signal it emits and reports a breach as a test
    // failure, covering the picks as well as the row removal at the end.
    QAbstractItemModelTester tester(h.screen->cardRows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(h.screen->cardRows()->count(), 3);
    h.screen->startSelecting();
    // The spies start after startSelecting(), so the counts below cover the picks alone.
    QSignalSpy changed(h.screen.get(), &HeldScreen::changed);
    QSignalSpy rowChanged(h.screen->cardRows(), &QAbstractItemModel::dataChanged);
    h.screen->pick(101, true);
    h.screen->pick(102, true);
    h.screen->pick(101, false);
    QCOMPARE(changed.size(), 3);
    // Each of the three picks touches one row and gives one dataChanged; without it the view would
    // keep showing the old tick.
    QCOMPARE(rowChanged.size(), 3);
    QCOMPARE(h.screen->selected(), QList<qint64>({102}));
    QCOMPARE(h.screen->title(), QStringLiteral("1 selected"));
    QVERIFY(!h.card(101).value("picked").toBool());
    QVERIFY(h.card(102).value("picked").toBool());
    h.screen->pick(101, false);  // not selected: nothing changes
    h.screen->pick(102, true);   // already selected
    // Picks that change nothing must not announce a change, so the count stays at 3.
    QCOMPARE(changed.size(), 3);
    QCoro::waitFor(h.screen->bulk(QStringLiteral("delete")));
    QCOMPARE(h.asked, QStringList{QStringLiteral("Delete 1 messages?|They are removed for good and never sent.|Delete")});
    QCOMPARE(TodayRig::body(rig.requests("POST", kBulk).first()), QJsonObject({{"action", "delete"}, {"ids", QJsonArray{102}}}));
    QCOMPARE(h.ids(), (QStringList{QStringLiteral("101"), QStringLiteral("103")}));
    QCOMPARE(h.screen->cardRows()->count(), 2);
  }

  // A load that ends after a newer one does not bring back what the newer one dropped.
  void lateLoadDropped() {
    TodayRig rig;
    Held h(rig);
    // Slows only the next GET; the load started after it is answered at normal speed and overtakes
    // it.
    rig.backend.setFault(kHeld, BackendFault::delay(400), 1);
    // A QCoro task starts running when called, so the request goes out without being awaited here.
    auto first = h.screen->load();  // still lists 102, answered late
    // The first load plus this one make two. Waiting for the second to arrive ensures that the
    // slow request was made before 102 is rejected.
    QTRY_COMPARE(rig.requests("GET", kHeld).size(), 2);
    Api other(rig.backend.baseUrl(), rig.backend.caCertificates());
    other.setToken(rig.backend.issueToken(QStringLiteral("asha")));
    QCoro::waitFor(other.postJson(kHeld + QStringLiteral("/102"), QJsonObject{{"action", "reject"}}));
    QCoro::waitFor(h.screen->load());
    QCOMPARE(h.ids(), (QStringList{QStringLiteral("101"), QStringLiteral("103")}));
    // The task is move-only, so it is handed over here. The old load has to finish before the last
    // check, or its late answer would not have been tested.
    QCoro::waitFor(std::move(first));
    QCOMPARE(h.ids(), (QStringList{QStringLiteral("101"), QStringLiteral("103")}));
  }

  void bulkSelected() {
    TodayRig rig;
    Held h(rig);
    h.screen->startSelecting();
    h.screen->pick(102, true);
    h.screen->pick(101, true);
    QCoro::waitFor(h.screen->bulk(QStringLiteral("delete")));
    QCOMPARE(h.asked, QStringList{QStringLiteral("Delete 2 messages?|They are removed for good and never sent.|Delete")});
    const auto posts = rig.requests("POST", kBulk);
    QCOMPARE(posts.size(), 1);
    // The ids go out in picking order, 102 before 101, and not in list order.
    QCOMPARE(TodayRig::body(posts.first()), QJsonObject({{"action", "delete"}, {"ids", QJsonArray{102, 101}}}));
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Deleted: 2"));
    QVERIFY(!h.screen->selecting());
    QVERIFY(h.screen->selected().isEmpty());
    QCOMPARE(h.ids(), QStringList{QStringLiteral("103")});
    // Unlike a single action, a bulk action fetches the list again: one GET for the first load and
    // one afterwards.
    QCOMPARE(rig.requests("GET", kHeld).size(), 2);
  }

  void bulkAll() {
    TodayRig rig;
    Held h(rig);
    // The second argument takes every message without select mode or a selection. The body then
    // carries "all" in place of ids, and the 3 in the question comes from the loaded list.
    QCoro::waitFor(h.screen->bulk(QStringLiteral("reject"), true));
    QCOMPARE(h.asked, QStringList{QStringLiteral("Reject 3 messages?|They will never be sent.|Reject")});
    QCOMPARE(TodayRig::body(rig.requests("POST", kBulk).first()), QJsonObject({{"action", "reject"}, {"all", true}}));
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Rejected: 3"));
    QVERIFY(h.screen->empty());
    QVERIFY(h.screen->loaded());
  }

  // A failed bulk action keeps select mode and the selection.
  void bulkFailed() {
    TodayRig rig;
    Held h(rig);
    h.screen->startSelecting();
    h.screen->pick(101, true);
    rig.backend.setFault(kBulk, BackendFault::answer(500, QJsonObject{{"error", "Try later"}}), 1);
    QCoro::waitFor(h.screen->bulk(QStringLiteral("reject")));
    QCOMPARE(SnackBar::instance().text(), QStringLiteral("Try later"));
    // Keeping the mode and the ticks lets the user try again without picking anew.
    QVERIFY(h.screen->selecting());
    QCOMPARE(h.screen->selected(), QList<qint64>({101}));
    QCOMPARE(h.ids().size(), 3);
  }

  // A failed load shows its text over the last list; a good one clears it.
  void loadFailures() {
    TodayRig rig;
    // Set before the Held is built, because its constructor waits out the first load and the fault
    // is used up by it.
    rig.backend.setFault(kHeld, BackendFault::answer(500, QJsonObject{{"error", "Outbox offline"}}), 1);
    Held h(rig);
    QCOMPARE(h.screen->errorText(), QStringLiteral("Outbox offline"));
    QVERIFY(!h.screen->loaded());
    QCoro::waitFor(h.screen->load());
    QVERIFY(h.screen->errorText().isEmpty());
    QCOMPARE(h.ids().size(), 3);
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(h.screen->load());
    QCOMPARE(h.screen->errorText(), kOffline);
    // The failed reload leaves the three cards in place; only the error text is added.
    QCOMPARE(h.ids().size(), 3);
  }

  // The time and the day under a message come from one reading of its moment.
  void subtitleTimeAndDay_data() {
    QTest::addColumn<QString>("at");
    QTest::addColumn<QString>("subtitle");
    // 03:10 UTC plus 5:30 is 08:40 in India, and the day word is relative to the rig's current
    // day.
    QTest::newRow("extended") << "2026-12-17T03:10:00Z" << QString::fromUtf8("x · 08:40 Today");
    QTest::newRow("basic format") << "20261217T031000Z" << QString::fromUtf8("x · 08:40 Today");
    // The offset already is India's, so the clock time stays 23:59, one minute before the day
    // counted as today begins.
    QTest::newRow("India offset") << "2026-12-16T23:59:00+05:30" << QString::fromUtf8("x · 23:59 Yesterday");
    QTest::newRow("comma fraction") << "2026-12-17T03:10:00,5Z" << QString::fromUtf8("x · 08:40 Today");
    // An unreadable moment leaves both time and day empty, so only the recipient and the
    // separators remain.
    QTest::newRow("not a moment") << "soon" << QString::fromUtf8("x ·  ");
  }
  void subtitleTimeAndDay() {
    QFETCH(QString, at);
    QFETCH(QString, subtitle);
    TodayRig rig;
    setMessages(rig, QJsonArray{QJsonObject{{"id", 7}, {"at", at}, {"to", "x"}, {"purpose", "p"}, {"channel", "email"}}});
    Held h(rig);
    QCOMPARE(h.card(7).value("subtitle").toString(), subtitle);
  }

  // Ids past 2^53 stay whole from the answer to the card, back from the view as text,
  // and into the path and the bulk body.
  void idsPastDoublePrecision() {
    TodayRig rig;
    // This is 2^53 and the next constant is 2^53 + 1. As doubles both become 9007199254740992, so
    // one conversion on the way would make the two messages indistinguishable.
    const qint64 even = 9007199254740992LL;
    const qint64 odd = 9007199254740993LL;
    setMessages(rig, QJsonArray{QJsonObject{{"id", even}, {"at", "2026-12-17T03:10:00Z"}, {"to", "even@example.test"},
                                            {"purpose", "Even"}, {"channel", "email"}},
                                QJsonObject{{"id", odd}, {"at", "2026-12-17T03:10:00Z"}, {"to", "odd@example.test"},
                                            {"purpose", "Odd"}, {"channel", "email"}}});
    Held h(rig);
    QCOMPARE(h.ids(), (QStringList{"9007199254740992", "9007199254740993"}));
    for (int row = 0; row < 2; ++row)
      QCOMPARE(h.screen->cardRows()->data(h.screen->cardRows()->index(row), h.screen->cardRows()->roleNames().key("messageId")),
               QVariant(h.ids().at(row)));

    // The id is passed as text because a QML number is a double and would turn this id into its
    // even neighbour.
    h.screen->approve(QStringLiteral("9007199254740993"));
    QTRY_COMPARE(rig.requests("POST", kHeld + "/9007199254740993").size(), 1);
    QCOMPARE(h.asked, QStringList{QStringLiteral("Send this message now?|To: odd@example.test|Send now")});
    QTRY_COMPARE(h.ids(), QStringList{"9007199254740992"});
    // The neighbour must get no request; a rounded id would have sent the wrong message.
    QVERIFY(rig.requests("POST", kHeld + "/9007199254740992").isEmpty());

    // Ticking in select mode picks the id the view showed.
    setMessages(rig, QJsonArray{QJsonObject{{"id", odd}, {"to", "odd@example.test"}, {"purpose", "Odd"}},
                                QJsonObject{{"id", even}, {"to", "even@example.test"}, {"purpose", "Even"}}});
    QCoro::waitFor(h.screen->load());
    h.screen->startSelecting();
    h.screen->pick(QStringLiteral("9007199254740993"), true);
    // Read as a floating-point number this text would round to the even id and select a second
    // message. It is ignored, so the selection holds the odd id alone.
    h.screen->pick(QStringLiteral("9007199254740993.0"), true);  // not the digits of an id
    QCOMPARE(h.screen->selected(), QList<qint64>{odd});
    QCoro::waitFor(h.screen->bulk(QStringLiteral("reject")));
    // The raw body is searched, so the digits are checked exactly as they were sent, without a
    // JSON reader in between.
    const QByteArray sent = rig.requests("POST", kBulk).first().body;
    QVERIFY2(sent.contains("[9007199254740993]"), sent.constData());
    QCOMPARE(h.ids(), QStringList{"9007199254740992"});
  }

  // An action whose screen closes while it runs still tells its outcome.
  void outcomeAfterTheScreenCloses_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("message");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("snack");
    const QJsonObject m101{{"id", 101}, {"to", "rahul@example.test"}};
    QTest::newRow("sent") << kHeld + "/101" << m101 << "approve" << "Sent";
    QTest::newRow("rejected") << kHeld + "/101" << m101 << "reject" << "Rejected";
    QTest::newRow("not delivered") << kHeld + "/103" << QJsonObject{{"id", 103}, {"to", "x"}} << "approve"
                                   << QString::fromUtf8("Could not send — check the email / WhatsApp settings on the website.");
    // The backend lists no message 999, so it refuses, and its error text must still reach the
    // user. The message is built here because no card exists for it.
    QTest::newRow("refused") << kHeld + "/999" << QJsonObject{{"id", 999}, {"to", "x"}} << "approve" << "No such message.";
    // An empty message marks the row that runs a bulk action instead of a single one.
    QTest::newRow("bulk") << kBulk << QJsonObject() << "delete" << "Deleted: 1";
  }
  void outcomeAfterTheScreenCloses() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, message);
    QFETCH(QString, action);
    QFETCH(QString, snack);
    TodayRig rig;
    Held h(rig);
    // The backend withholds its answer until releaseHeld(), which gives the test a definite moment
    // at which the action is still under way.
    rig.backend.setFault(path, BackendFault::hold(), 1);
    // The snack bar is one shared instance and may still show the expected text from an earlier
    // row; the dash makes sure that the text checked below is new.
    SnackBar::instance().show(QStringLiteral("-"));
    QCoro::Task<> run;
    if (message.isEmpty()) {
      h.screen->startSelecting();
      h.screen->pick(102, true);
      run = h.screen->bulk(action);
    } else {
      run = h.screen->act(message, action);
    }
    // The screen may close only once the request has arrived: before that, the question might
    // still be open and its answer would be lost with the screen.
    QTRY_COMPARE(rig.requests("POST", path).size(), 1);
    // Destroys the screen while its action is suspended, so whatever runs after the answer must
    // not touch the screen.
    h.screen.reset();
    int released = 0;
    // Releasing is retried until an answer was actually held, and the sum keeps the count over the
    // tries. The next line then requires exactly one.
    QTRY_VERIFY((released += rig.backend.releaseHeld(path)) > 0);
    QCOMPARE(released, 1);
    QCoro::waitFor(std::move(run));
    QCOMPARE(SnackBar::instance().text(), snack);
    // The bulk row matters most here, since a bulk action on an open screen would have made a
    // second GET.
    QCOMPARE(rig.requests("GET", kHeld).size(), 1);  // nothing reloads for a closed screen
  }

  void staffRefused() {
    TodayRig rig(QStringLiteral("ravi"));
    Held h(rig);
    // The exact wording is left open: what counts is that the refusal shows as an error and the
    // screen does not pass for loaded with an empty list.
    QVERIFY(!h.screen->errorText().isEmpty());
    QVERIFY(!h.screen->loaded());
  }
};

QTEST_MAIN(TestHeld)
#include "test_held.moc"
