// The Insights tab against the HTTPS test backend: the query of each load, asking,
// periods, closing an answer, acting on findings, and the view models of tiles,
// findings and enhancers.
#include "../../staff/me/me_rig.h"

#include "i18n/i18n.h"
#include "screens/owner/insights_screen.h"
#include "support/snack_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

const QString kPath = QStringLiteral("/api/v1/insights");

// The app and the backend come from the base class, so they exist before `screen` is built from
// the app and outlive it on destruction. Sign-in runs in the constructor body, after the screen
// was made, so each test starts with a signed-in user and no insights load of its own.
struct InsightsRig : MeRig {
  InsightsScreen screen{app.get(), nullptr};
  explicit InsightsRig(const QString& user = QStringLiteral("asha")) {
    if (!signIn(user))
      qFatal("sign-in failed");
  }
  // The query of the last insights request, as "key=value" in order.
  QStringList lastQuery() const {
    QStringList out;
    const auto all = backend.requests(kPath);
    // The marker keeps "no request was made" apart from "a request without a query", which gives
    // an empty list.
    if (all.isEmpty())
      return {"<none>"};
    // The order of the parameters is kept, so comparing with this list checks their order as well
    // as their values.
    for (const auto& [k, v] : all.last().query)
      out << k + "=" + v;
    return out;
  }
  // Counts the loads the backend received. Posts to the act address below this path are not
  // included.
  int loads() const { return int(backend.requests(kPath).size()); }
};

}  // namespace

// The tests drive the screen object directly, without a QML page. Where a call returns a task,
// QCoro::waitFor runs the event loop until it is finished and the results can be read at once.
// Calls such as refresh(), closeAnswer() and chooseDays() return before their load is done, so
// what they cause is polled with QTRY.
class TestInsights : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void firstLoadAndAsking() {
    InsightsRig rig;
    QCoro::waitFor(rig.screen.load());
    QCOMPARE(rig.lastQuery(), QStringList({"days=30", "lang=en"}));
    QVERIFY(rig.screen.loaded());
    QCOMPARE(rig.screen.findings().size(), 2);
    QCOMPARE(rig.screen.hint(), QStringLiteral("sales this week"));
    QVERIFY(rig.screen.showExamples());

    // Spaces only: nothing is asked.
    QCoro::waitFor(rig.screen.ask(QStringLiteral("   ")));
    // Still the one load from the start: a blank question sends nothing and leaves the screen
    // idle.
    QCOMPARE(rig.loads(), 1);
    QVERIFY(!rig.screen.busy());

    // An example fills the box and asks at once; the question goes trimmed.
    QSignalSpy focus(&rig.screen, &InsightsScreen::clearFocus);
    // The box keeps the text as it was given, spaces included; only the "q" that is sent is
    // trimmed.
    QCoro::waitFor(rig.screen.ask(QStringLiteral("  Top products ")));
    QCOMPARE(rig.screen.question(), QStringLiteral("  Top products "));
    QCOMPARE(rig.lastQuery(), QStringList({"days=30", "lang=en", "q=Top products"}));
    QCOMPARE(focus.size(), 1);
    QVERIFY(!rig.screen.busy());
    QVERIFY(rig.screen.hasAnswer());
    QVERIFY(!rig.screen.showExamples());
    const QVariantMap answer = rig.screen.answer();
    QVERIFY(answer.value("matched").toBool());
    QCOMPARE(answer.value("question").toString(), QStringLiteral("Top products"));
    const QVariantMap table = answer.value("list").toMap();
    QCOMPARE(table.value("heads").toStringList(), QStringList({"Product", "Qty", "Sales"}));
    QCOMPARE(table.value("rows").toList().at(0).toStringList(),
             QStringList({"Amul Butter 500g", "120", QString::fromUtf8("₹31,200")}));
    QCOMPARE(answer.value("cards").toList().first().toMap().value("bench").toString(), QString());

    // Pull-to-refresh keeps the question while an answer shows.
    rig.screen.refresh();
    // The running count is 1 for the first load, 2 for the question and 3 for this refresh.
    // Closing the answer makes it 4 and the last refresh 5, so one stray load anywhere breaks the
    // checks after it.
    QTRY_COMPARE(rig.loads(), 3);
    QCOMPARE(rig.lastQuery().last(), QStringLiteral("q=Top products"));

    // Closing the answer empties the box and loads without a question.
    rig.screen.closeAnswer();
    QCOMPARE(rig.screen.question(), QString());
    QTRY_COMPARE(rig.loads(), 4);
    QCOMPARE(rig.lastQuery(), QStringList({"days=30", "lang=en"}));
    // The backend counts a request before its answer has reached the screen, so the load count
    // reaching 4 does not yet mean that the old answer is gone.
    QTRY_VERIFY(!rig.screen.hasAnswer());

    // Text in the box but no answer shown: a refresh sends no question.
    rig.screen.setQuestion(QStringLiteral("credit due"));
    rig.screen.refresh();
    QTRY_COMPARE(rig.loads(), 5);
    QCOMPARE(rig.lastQuery(), QStringList({"days=30", "lang=en"}));
  }

  // The language is shared by the whole program and this class has no init() to reset it, so it is
  // put back to English right after the question has finished. The other tests expect "lang=en".
  void unmatchedAndLanguage() {
    InsightsRig rig;
    i18n::appLang().set(QStringLiteral("hi"));
    QCoro::waitFor(rig.screen.ask(QStringLiteral("weather")));
    i18n::appLang().set(QStringLiteral("en"));
    QCOMPARE(rig.lastQuery(), QStringList({"days=30", "lang=hi", "q=weather"}));
    QVERIFY(!rig.screen.answer().value("matched").toBool());
    QCOMPARE(rig.screen.examples().size(), 3);
  }

  void periods_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("query");
    // The text was never asked, yet choosing a period sends it as the question. A refresh in the
    // same state would leave it out, as the end of firstLoadAndAsking() shows.
    QTest::newRow("question in the box") << "top products" << QStringList({"days=7", "lang=en", "q=top products"});
    // A box with only spaces counts as empty: the query has no "q" at all, not an empty one.
    QTest::newRow("empty box") << "  " << QStringList({"days=7", "lang=en"});
  }
  void periods() {
    QFETCH(QString, box);
    QFETCH(QStringList, query);
    InsightsRig rig;
    QCoro::waitFor(rig.screen.load());
    rig.screen.setQuestion(box);
    rig.screen.chooseDays(7);
    QCOMPARE(rig.screen.days(), 7);
    // Read without waiting, so it checks that chooseDays() itself resets the flag before any
    // answer can arrive.
    QVERIFY(!rig.screen.loaded());  // the progress shows while the new period loads
    QTRY_COMPARE(rig.loads(), 2);
    QCOMPARE(rig.lastQuery(), query);
    QTRY_VERIFY(rig.screen.loaded());
    const QVariantList chips = rig.screen.periods();
    QCOMPARE(chips.size(), 3);
    QCOMPARE(chips.at(0).toMap().value("key").toString(), QStringLiteral("ins-days-7"));
    QCOMPARE(chips.at(0).toMap().value("label").toString(), QStringLiteral("7 days"));
    // Exactly the chosen period is marked: the 7-day chip is selected and its neighbour, which was
    // not chosen, is not.
    QVERIFY(chips.at(0).toMap().value("selected").toBool());
    QVERIFY(!chips.at(1).toMap().value("selected").toBool());
  }

  void act_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("done");
    QTest::newRow("done") << "done" << "Marked done";
    QTest::newRow("hide") << "hide" << "Hidden for 7 days";
  }
  void act() {
    QFETCH(QString, action);
    QFETCH(QString, done);
    InsightsRig rig;
    // This is the test's first load, so the reload after the action brings the count to 2. The
    // period differs from the default of 30 to show that the action carries the chosen days.
    rig.screen.chooseDays(90);
    QTRY_VERIFY(rig.screen.loaded());
    // Created after the first load and before the tap, so that it records what the action shows.
    SnackLog snacks;
    rig.screen.tapAct("slow-movers", action);
    QTRY_COMPARE(rig.loads(), 2);
    // The request count alone would be too early; the shorter list of findings is there only once
    // the reload's answer has been taken in.
    QTRY_COMPARE(rig.screen.findings().size(), 1);
    QCOMPARE(snacks.texts(), QStringList{done});
    const QList<QJsonObject> bodies = rig.bodies("/api/v1/insights/act");
    QCOMPARE(bodies.size(), 1);
    // QJsonObject keeps its keys sorted, so this text reads action, days, key whatever was sent.
    // The order on the wire can only be seen in the raw body, which the next check compares.
    QCOMPARE(QJsonDocument(bodies.first()).toJson(QJsonDocument::Compact),
             QByteArray("{\"action\":\"") + action.toUtf8() + "\",\"days\":90,\"key\":\"slow-movers\"}");
    // As sent: {"key", "action", "days"} in that order.
    QCOMPARE(rig.backend.requests("/api/v1/insights/act").first().body,
             QByteArray("{\"key\":\"slow-movers\",\"action\":\"") + action.toUtf8() + "\",\"days\":90}");
  }

  // Three outcomes in a row on one screen. Success repeats the question, a refusal closes the
  // answer and loads without it, and no reply leaves everything as it was. The refusal depends on
  // the first step, because the same finding has to be dealt with already.
  void actFailures() {
    InsightsRig rig;
    QCoro::waitFor(rig.screen.ask(QStringLiteral("top products")));
    QVERIFY(rig.screen.hasAnswer());
    SnackLog snacks;
    // The answer's finding: acted on, the question is asked again.
    QCoro::waitFor(rig.screen.act(QJsonObject{{"key", "butter-stock"}}, "done"));
    QCOMPARE(rig.lastQuery().last(), QStringLiteral("q=top products"));
    // Refused: the backend's message, then a load without the question.
    QCoro::waitFor(rig.screen.act(QJsonObject{{"key", "butter-stock"}}, "hide"));
    QCOMPARE(snacks.texts(), QStringList({"Marked done", "This finding has already been dealt with."}));
    QCOMPARE(rig.lastQuery(), QStringList({"days=30", "lang=en"}));
    QVERIFY(!rig.screen.hasAnswer());
    // No answer: the offline text, nothing reloaded.
    const int loads = rig.loads();
    rig.backend.setFault("/api/v1/insights/act", BackendFault::dropAfterCommit());
    // A finding not touched so far, so the refusal for one already dealt with cannot take the
    // place of the offline text.
    QCoro::waitFor(rig.screen.act(QJsonObject{{"key", "credit-due"}}, "done"));
    QCOMPARE(snacks.texts().last(), QString::fromUtf8("Could not reach TALVEX — check your internet connection."));
    QCOMPARE(rig.loads(), loads);
  }

  void loadFailures() {
    InsightsRig rig(QStringLiteral("ravi"));  // not an owner
    QCoro::waitFor(rig.screen.load());
    // Refused on the very first load, there is no earlier data to keep, so `loaded` stays false.
    // The owner's case below differs: it has loaded once before its connection drops.
    QCOMPARE(rig.screen.error(), QStringLiteral("You do not have access to this."));
    QVERIFY(!rig.screen.loaded());

    InsightsRig owner;
    QCoro::waitFor(owner.screen.load());
    // Set without a count, unlike in lateAnswerDropped(), and removed with clearFault() before the
    // last load, which must succeed and wipe the error text.
    owner.backend.setFault(kPath, BackendFault::dropAfterCommit());
    QCoro::waitFor(owner.screen.load());
    QCOMPARE(owner.screen.error(), QString::fromUtf8("Offline — Insights show when the phone is online."));
    QVERIFY(owner.screen.loaded());  // the last data stays under the error
    owner.backend.clearFault(kPath);
    QCoro::waitFor(owner.screen.load());
    QCOMPARE(owner.screen.error(), QString());
  }

  void tiles_data() {
    QTest::addColumn<QJsonObject>("card");
    QTest::addColumn<bool>("showBench");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("good");
    QTest::addColumn<QString>("bench");
    QTest::addColumn<QString>("place");
    QTest::addColumn<bool>("below");
    // The rows are built on this card. It has no "change", so it serves as the missing-change row
    // itself, and its "was" of 9 gives "Before: 9" in every row.
    const QJsonObject base{{"label", "Sales"}, {"now", "10"}, {"was", "9"}};
    QJsonObject down = base;
    down["change"] = -4.5;
    down["good"] = false;
    QJsonObject up = base;
    up["change"] = 8;
    up["good"] = true;
    up["bench"] = "Shops: 9";
    up["place"] = "Below most";
    up["place_key"] = "below";
    QJsonObject zero = base;
    zero["change"] = 0;
    zero["bench"] = "Shops: 9";
    // The sign turns into the arrow and the number is shown without it: -4.5 becomes "▼ 4.5%", and
    // 8 becomes "▲ 8%" with no decimals added.
    QTest::newRow("down, bad") << down << true << QString::fromUtf8("▼ 4.5%") << false << "" << "" << false;
    QTest::newRow("up, good, below") << up << true << QString::fromUtf8("▲ 8%") << true << "Shops: 9" << "Below most" << true;
    // The same card as above with the comparison switched off: the "bench" and "place" texts go
    // empty, but `placeBelow` stays true because it follows "place_key" and not the flag.
    QTest::newRow("no comparison lines") << up << false << QString::fromUtf8("▲ 8%") << true << "" << "" << true;
    // A change of 0 has no direction, so it gives an empty text just like a missing change, while
    // the comparison text is still shown.
    QTest::newRow("zero change") << zero << true << "" << false << "Shops: 9" << "" << false;
    QTest::newRow("missing change") << base << true << "" << false << "" << "" << false;
  }
  void tiles() {
    QFETCH(QJsonObject, card);
    QFETCH(bool, showBench);
    const QVariantMap t = InsightsScreen::tile(card, showBench);
    QFETCH(QString, change);
    QFETCH(bool, good);
    QFETCH(QString, bench);
    QFETCH(QString, place);
    QFETCH(bool, below);
    QCOMPARE(t.value("change").toString(), change);
    QCOMPARE(t.value("good").toBool(), good);
    QCOMPARE(t.value("bench").toString(), bench);
    QCOMPARE(t.value("place").toString(), place);
    QCOMPARE(t.value("placeBelow").toBool(), below);
    QCOMPARE(t.value("was").toString(), QStringLiteral("Before: 9"));
  }

  void findingsAndEnhancers() {
    QCOMPARE(InsightsScreen::levelColor("alert"), QColor::fromRgba(0xFFFF4D6D));
    QCOMPARE(InsightsScreen::levelColor("watch"), QColor::fromRgba(0xFFFFB23F));
    QCOMPARE(InsightsScreen::levelColor("info"), QColor::fromRgba(0xFF2BF0A0));
    const QVariantMap f = InsightsScreen::finding(
        QJsonObject{{"key", "k"}, {"level", "info"}, {"level_text", "Idea"}, {"title", "T"}, {"step", "S"}, {"note", "task"}, {"url", "/x"}});
    QCOMPARE(f.value("color").value<QColor>(), QColor::fromRgba(0xFF2BF0A0));
    QVERIFY(f.value("task").toBool());
    QCOMPARE(f.value("step").toString(), QString::fromUtf8("💡 S"));
    // A null "note" must read as no task, just as any text other than "task" would not be the case
    // tested above.
    QVERIFY(!InsightsScreen::finding(QJsonObject{{"key", "k"}, {"note", QJsonValue::Null}}).value("task").toBool());

    InsightsRig rig;
    QCoro::waitFor(rig.screen.load());
    const QVariantList enhancers = rig.screen.enhancers();
    QCOMPARE(enhancers.size(), 2);
    // The number of things to look at is added as a second line of the text. The second enhancer
    // has no such line, so its text must not end in a line break.
    QCOMPARE(enhancers.at(0).toMap().value("about").toString(), QStringLiteral("How the counter is selling.\n2 to look at"));
    QCOMPARE(enhancers.at(1).toMap().value("about").toString(), QStringLiteral("What sits on the shelves."));
    QCOMPARE(enhancers.at(0).toMap().value("cards").toList().first().toMap().value("place").toString(),
             QStringLiteral("Above most shops"));
  }

  void websiteLinks() {
    InsightsRig rig;
    // The load this starts is not waited for: the links must use the chosen period at once,
    // without needing any loaded data.
    rig.screen.chooseDays(7);
    rig.screen.openWebsite();
    rig.screen.openEnhancer(QStringLiteral("sales"));
    QTRY_COMPARE(rig.opener.opened.size(), 2);
    // The two requests run side by side: the backend may take them in either order.
    QStringList asked;
    for (const QJsonObject& body : rig.bodies("/api/v1/store/web-link"))
      asked << body.value("to").toString();
    asked.sort();
    // Sorting makes the comparison independent of arrival. "/insights/sales" comes first because
    // "/" sorts before "?". The extra parentheses keep the macro from splitting the list at its
    // comma.
    QCOMPARE(asked, (QStringList{QStringLiteral("/insights/sales?days=7"), QStringLiteral("/insights?days=7")}));
  }

  // An enhancer's key stays one path segment of the website page it opens.
  void enhancerKeyEncoded() {
    InsightsRig rig;
    rig.screen.openEnhancer(QStringLiteral("stock/../admin?x=1#top"));
    QTRY_COMPARE(rig.bodies("/api/v1/store/web-link").size(), 1);
    // The slashes, "?", "=" and "#" of the key are all encoded, while the dots stay. The only real
    // "?" is then the one before days=30, the default period, as none was chosen here.
    QCOMPARE(rig.bodies("/api/v1/store/web-link").first().value("to").toString(),
             QStringLiteral("/insights/stock%2F..%2Fadmin%3Fx%3D1%23top?days=30"));
  }

  // Choosing 7 days while the 30-day load still runs: the 7-day figures stay,
  // whichever answer arrives last.
  void lateAnswerDropped() {
    InsightsRig rig;
    rig.backend.setFault(kPath, BackendFault::delay(400), 1);
    auto first = rig.screen.load();  // 30 days, answered late
    // The delay applies to one request. Waiting until the backend has the 30-day request makes
    // sure that it takes the delay, and the 7-day one is answered without it.
    QTRY_COMPARE(rig.loads(), 1);
    rig.screen.chooseDays(7);
    // Letting the delayed load run to its end is what makes the test count: only then could its
    // 30-day answer have overwritten the newer figures.
    QCoro::waitFor(std::move(first));
    QTRY_VERIFY(rig.screen.loaded());
    QCOMPARE(rig.loads(), 2);
    QCOMPARE(rig.screen.data()->value("days").toInt(), 7);
    QCOMPARE(rig.screen.days(), 7);
  }
};

QTEST_MAIN(TestInsights)
#include "test_insights.moc"
