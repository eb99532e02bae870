// The list of stock counts and the stock count screen against the HTTPS test
// backend, with the device draft of a count on in-memory and on SQLite preferences.
#include "i18n/i18n.h"
#include "platform/sqlite_preferences.h"
#include "screens/stock/count_draft.h"
#include "screens/stock/count_screen.h"
#include "screens/stock/counts_screen.h"
#include "stock_rig.h"
#include "support/snack_log.h"
#include "ui/ask_dialogs.h"

#include <QTemporaryDir>
#include <QVariantMap>

namespace {

// The expected texts are the English ones, which is why initTestCase() sets the language before
// any comparison.
const QString kOffline = QStringLiteral("Could not reach TALVEX — check your internet connection.");
const QString kNotSaved = QStringLiteral("Not saved — no internet. The counts stay on this phone.");
const QString kClosedTold = QStringLiteral("This count was closed; your unsaved entries were removed.");

// The key of a count's draft for the rig's user and store.
QString draftKey(StockRig& rig, qint64 countId = 12) {
  // The scope reads user@store, as in business.count.meena@mg-road.12, so the same count id under
  // another user or store gives another key.
  return QStringLiteral("business.count.") + rig.session.scope() + QLatin1Char('.') + QString::number(countId);
}

// Looks only through the rows now shown. For a product that is filtered out the map is empty, and
// its fields then read as empty text, 0 or false.
QVariantMap rowFor(const CountScreen& c, qint64 productId) {
  for (const QVariant& r : c.itemRows())
    if (r.toMap().value(QStringLiteral("productId")).toLongLong() == productId)
      return r.toMap();
  return {};
}

// Keeps the order of the screen, so a position in this list is also the row index that tap()
// takes.
QList<qint64> shownIds(const CountScreen& c) {
  QList<qint64> ids;
  for (const QVariant& r : c.itemRows())
    ids << r.toMap().value(QStringLiteral("productId")).toLongLong();
  return ids;
}

QList<QPair<qint64, double>> pendingOf(const CountScreen& c) { return c.pending().entries(); }

// A count screen of the rig's user on the rig's device.
std::unique_ptr<CountScreen> screen(StockRig& rig, qint64 id, Preferences* prefs = nullptr) {
  // The screen keeps using the rig's API, session and preferences through pointers, so the rig,
  // and any preferences passed in, must outlive it.
  auto c = std::make_unique<CountScreen>(id, &rig.api, prefs ? prefs : &rig.device.prefs, &rig.session);
  // Once load() is through, a stored draft has been merged or dropped, so callers can check
  // pending entries straight away.
  QCoro::waitFor(c->load());
  return c;
}

// Answers the Apply confirmation with `yes`, and records what it asked.
void answerConfirm(CountScreen& c, bool yes, QStringList* asked) {
  // The screen is both sender and context, so the connection ends with it. Both live in one
  // thread: the answer is given while the signal is still being emitted. A list passed in must
  // live as long as the connection.
  QObject::connect(&c, &CountScreen::askConfirm, &c,
                   [&c, yes, asked](const QString& title, const QString& text, const QString& ok) {
                     if (asked)
                       *asked << title << text << ok;
                     c.confirmAnswered(yes);
                   });
}

// Gives -1 for a product of the count that has no number recorded yet and -2 for one that is not
// in the count, so a counted 0 stays distinct from both.
double actualOf(StockRig& rig, qint64 countId, qint64 productId) {
  for (const QJsonValue& v : rig.countOf(countId).value(QStringLiteral("items")).toArray())
    if (v.toObject().value(QStringLiteral("product_id")).toInteger() == productId)
      return v.toObject().value(QStringLiteral("actual")).toDouble(-1);
  return -2;
}

}  // namespace

class TestStockCounts : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }
  // The presenters below capture locals of their test by reference. Clearing them after each test
  // keeps a later dialog from reaching variables that are gone.
  void cleanup() { ask::setPresenter({}); }

  void statusLabels_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("label");
    QTest::newRow("counting") << "counting" << "counting";
    // Two backend statuses share one label: to the user a "draft" is a count still being counted.
    QTest::newRow("draft") << "draft" << "counting";
    QTest::newRow("pending approval") << "pending_approval" << "waiting for approval";
    QTest::newRow("review") << "review" << "approved — ready to apply";
    QTest::newRow("applied") << "applied" << "applied";
    // A status without a label of its own is shown unchanged, so a new backend status does not
    // leave the row blank.
    QTest::newRow("unlisted as it came") << "on_hold" << "on_hold";
  }
  void statusLabels() {
    QFETCH(QString, status);
    QTEST(count_screen::countStatus(status), "label");
  }

  // ---- the list of counts

  void countsList() {
    StockRig rig;
    CountsScreen list(&rig.api);
    QCoro::waitFor(list.load());
    const QVariantList rows = list.countRows();
    QCOMPARE(rows.size(), 4);
    auto row = [&rows](int i) { return rows.at(i).toMap(); };
    QCOMPARE(row(0).value("title").toString(), QStringLiteral("CNT-0014 · approved — ready to apply"));
    QCOMPARE(row(0).value("subtitle").toString(), QStringLiteral("2 / 2 counted · short 0 · extra 1 · ₹238.50"));
    QCOMPARE(row(1).value("title").toString(), QStringLiteral("CNT-0013 · waiting for approval"));
    // The minus sign stands before the currency sign, and the shortage is shown as a positive
    // number of its own.
    QCOMPARE(row(2).value("subtitle").toString(), QStringLiteral("1 / 5 counted · short 1 · extra 0 · -₹84.00"));
    QVERIFY(!row(2).value("applied").toBool());
    QCOMPARE(row(3).value("title").toString(), QStringLiteral("CNT-0007 · applied"));
    QVERIFY(row(3).value("applied").toBool());

    // Values as text or missing, statuses unlisted or "draft".
    rig.fault(QStringLiteral("/counts"),
              BackendFault::answer(200, QJsonObject{{"counts", QJsonArray{
                  QJsonObject{{"id", 1}, {"no", "A-1"}, {"status", "on_hold"}, {"counted", "3"}, {"total", 5},
                              {"short", 0}, {"extra", 1}, {"value", "1234.5"}},
                  QJsonObject{{"id", 2}, {"no", "A-2"}, {"status", "draft"}}}}}),
              1);
    // The answer set above mixes types: "3" as text must read like 3, and "1234.5" must still be
    // formatted as an amount, ₹1,234.50.
    QCoro::waitFor(list.load());
    QCOMPARE(list.countRows().at(0).toMap().value("title").toString(), QStringLiteral("A-1 · on_hold"));
    QCOMPARE(list.countRows().at(0).toMap().value("subtitle").toString(),
             QStringLiteral("3 / 5 counted · short 0 · extra 1 · ₹1,234.50"));
    QCOMPARE(list.countRows().at(1).toMap().value("title").toString(), QStringLiteral("A-2 · counting"));
    // The second count came without a value, which reads as zero and not as an error.
    QVERIFY(list.countRows().at(1).toMap().value("subtitle").toString().endsWith(QStringLiteral(" · ₹0.00")));
  }

  void countsListFailures() {
    StockRig rig;
    CountsScreen list(&rig.api);
    // Nothing has been loaded yet, so this failure has to show as the screen's error text. With a
    // list already on screen the same failure, further down, leaves that text empty.
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(list.load());
    QVERIFY(!list.loaded());
    QCOMPARE(list.errorText(), kOffline);
    rig.backend.setRefuseConnections(false);
    QCoro::waitFor(list.load());
    QCOMPARE(list.countRows().size(), 4);
    // A failed reload after a good load changes nothing on the screen.
    rig.backend.setRefuseConnections(true);
    // refresh() returns at once with the flag set, and the reload ends later in the event loop,
    // hence the polling below.
    list.refresh();
    QVERIFY(list.refreshing());
    QTRY_VERIFY(!list.refreshing());
    QCOMPARE(list.countRows().size(), 4);
    QCOMPARE(list.errorText(), QString());

    // No list at all: "No counts yet." shows for the empty list.
    rig.backend.setRefuseConnections(false);
    rig.fault(QStringLiteral("/counts"), BackendFault::answer(200, QJsonObject{{"counts", QJsonArray()}}), 1);
    QCoro::waitFor(list.load());
    // An empty list counts as loaded, which is what separates "nothing there" from "could not
    // load".
    QVERIFY(list.loaded());
    QVERIFY(list.countRows().isEmpty());
  }

  // "New count" opens the new count; the button stays off until its screen closes.
  void newCount() {
    StockRig rig;
    CountsScreen list(&rig.api);
    QCoro::waitFor(list.load());
    QSignalSpy opened(&list, &CountsScreen::openCount);
    // startNew() only starts the request. The button has to be off before the answer comes, or a
    // second tap could create a second count.
    list.startNew();
    QVERIFY(list.busy());
    QTRY_COMPARE(opened.size(), 1);
    // Count 14 was the highest id before, so the new one is 15, and the backend already has it
    // when the signal arrives.
    QCOMPARE(opened.first().at(0).toLongLong(), 15);
    QCOMPARE(rig.countOf(15).value("status").toString(), QStringLiteral("counting"));
    QCOMPARE(rig.countOf(15).value("items").toArray().size(), 8);
    // Gives anything that finishes late the chance to clear the flag too early; only countClosed()
    // may do that.
    QTest::qWait(50);
    QVERIFY(list.busy());
    // Taken before the screen is closed, so the difference afterwards is the reload caused by
    // closing alone.
    const int loads = int(rig.requests(QStringLiteral("/counts")).size());
    list.countClosed();
    QTRY_VERIFY(!list.busy());
    QTRY_COMPARE(list.countRows().size(), 5);
    QCOMPARE(rig.requests(QStringLiteral("/counts")).size(), loads + 1);  // one reload

    // Without a connection: told, no page, the list as it was.
    SnackLog snacks;
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(list.start());
    QCOMPARE(snacks.texts(), QStringList{kOffline});
    // Still the one signal from the successful start above; the failed one opened nothing and
    // switched the button back on.
    QCOMPARE(opened.size(), 1);
    QVERIFY(!list.busy());
    QCOMPARE(list.countRows().size(), 5);
  }

  // ---- one count

  void entries_data() {
    QTest::addColumn<qint64>("product");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("initial");  // what the dialog starts with
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("tone");
    QTest::addColumn<QString>("trailing");
    // Product 502 already has a saved 9, which the dialog offers as its start. Typing 7 against
    // system 10 gives 7 - 10 = -3, shown in red.
    QTest::newRow("7 of 10 is short by 3") << qint64(502) << "7" << "9" << "system 10 · -3" << "red" << "7";
    // The entry is raised to 0 before the difference is taken, so the row says 0 - 10 = -10 and
    // not -12.
    QTest::newRow("negative records 0") << qint64(502) << "-2" << "9" << "system 10 · -10" << "red" << "0";
    // With no difference the subtitle leaves out its second part and the row has no tone.
    QTest::newRow("exactly the system quantity") << qint64(502) << "10" << "9" << "system 10" << "" << "10";
    // Nothing was counted for 501 yet, so the dialog starts empty. Fractions are allowed: 25.5 -
    // 24 = +1.5, and a surplus is amber.
    QTest::newRow("more than the system") << qint64(501) << "25.5" << "" << "system 24 · +1.5" << "amber" << "25.5";
  }
  void entries() {
    QFETCH(qint64, product);
    QFETCH(QString, typed);
    StockRig rig;
    auto c = screen(rig, 12);
    QString asked;
    // Stands in for the user: it notes what the dialog shows and accepts the typed text at once.
    ask::setPresenter([&asked, typed](QObject*, AskDialog* dialog) {
      auto* number = qobject_cast<AskNumber*>(dialog);
      asked = dialog->title() + '|' + number->initialText() + '|' + number->label() + '|' + number->helper();
      dialog->accept(typed);
    });
    // tap() takes a position in the shown rows, not a product id, so the id is first turned into
    // its index.
    c->tap(int(shownIds(*c).indexOf(product)));
    // The entry may arrive only after tap() has returned, so it is waited for before the row is
    // read.
    QTRY_VERIFY(c->pending().contains(product));
    QFETCH(QString, initial);
    const QVariantMap row = rowFor(*c, product);
    QCOMPARE(asked.section('|', 1, 1), initial);
    // Section 1 is the start value; from section 2 to the end come the label and the helper, still
    // joined by the bar.
    QCOMPARE(asked.section('|', 2), product == 502 ? QStringLiteral("Counted quantity|system 10")
                                                   : QStringLiteral("Counted quantity|system 24"));
    QTEST(row.value("subtitle").toString(), "subtitle");
    QTEST(row.value("tone").toString(), "tone");
    QTEST(row.value("trailing").toString(), "trailing");
    QVERIFY(row.value("pending").toBool());
    QCOMPARE(c->saveLabel(), QStringLiteral("Save (1)"));
    QVERIFY(c->canSave());
  }

  void typeCancelledOrReadOnly() {
    StockRig rig;
    auto c = screen(rig, 12);
    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->cancel(); });
    // Cancelling must leave no trace: no entry, not even a 0, and nothing to save.
    QCoro::waitFor(c->type(c->items().at(0)));
    QVERIFY(c->pending().isEmpty());
    QCOMPARE(c->saveLabel(), QStringLiteral("Saved"));
    QVERIFY(!c->canSave());
    // The dash marks a product not counted at all, as opposed to one counted as 0.
    QCOMPARE(rowFor(*c, 501).value("trailing").toString(), QStringLiteral("—"));

    // A count in review takes no entries: no dialog at all.
    int dialogs = 0;
    // This presenter would accept a 1, so any dialog that did open would show up both in the
    // counter and as a pending entry.
    ask::setPresenter([&dialogs](QObject*, AskDialog* dialog) {
      ++dialogs;
      dialog->accept(QStringLiteral("1"));
    });
    auto review = screen(rig, 14);
    QVERIFY(!review->isOpen());
    QVERIFY(!rowFor(*review, 505).value("tappable").toBool());
    // Both ways to an entry are tried, the tap on the row and the direct call, since each has to
    // respect the closed state.
    review->tap(0);
    QCoro::waitFor(review->type(review->items().at(0)));
    QCOMPARE(dialogs, 0);
    QVERIFY(review->pending().isEmpty());
  }

  void progressFilterAndSearch() {
    StockRig rig;
    auto c = screen(rig, 12);
    QCOMPARE(c->title(), QStringLiteral("CNT-0012"));
    QCOMPARE(c->progressText(), QStringLiteral("1 / 5 counted · counting"));
    c->setFilter(QStringLiteral("todo"));
    QCOMPARE(shownIds(*c), (QList<qint64>{501, 503, 504, 507}));
    c->set(501, 20);  // leaves "Not counted" at once
    QCOMPARE(shownIds(*c), (QList<qint64>{503, 504, 507}));
    c->setFilter(QStringLiteral("done"));
    QCOMPARE(shownIds(*c), (QList<qint64>{501, 502}));
    // A pending entry counts as counted before it is saved: the saved 502 and the new 501 make 2
    // of 5.
    QCOMPARE(c->progressText(), QStringLiteral("2 / 5 counted · counting"));
    c->setFilter(QStringLiteral("all"));
    // The search ignores surrounding blanks and upper or lower case.
    c->setQuery(QStringLiteral("  IDLI "));
    QCOMPARE(shownIds(*c), (QList<qint64>{502, 503}));
    c->setQuery(QStringLiteral("0470"));  // part of a barcode
    QCOMPARE(shownIds(*c), QList<qint64>{501});
    c->setQuery(QStringLiteral("8901042952352"));  // a scanned code filters, counts nothing
    QCOMPARE(shownIds(*c), QList<qint64>{503});
    // The one entry is the 20 set for 501 above, so neither search nor scan has added any.
    QCOMPARE(c->pending().size(), 1);
  }

  // Every entry is kept on the device; a later visit shows it as pending.
  void draftSurvivesClosing() {
    StockRig rig;
    {
      // The inner block destroys this screen first, so the next one can know the entries only from
      // the device.
      auto c = screen(rig, 12);
      c->set(503, 4);
      c->set(501, 20);
      c->set(503, 5);  // keeps its place
      // The write finishes after set() returns, so the text is polled for. 503 was counted first
      // and stays first, with its latest quantity 5.
      QTRY_COMPARE(rig.device.prefs.value(draftKey(rig)).toString(), QStringLiteral("{\"503\":5,\"501\":20}"));
    }
    auto again = screen(rig, 12);
    QCOMPARE(pendingOf(*again), (QList<QPair<qint64, double>>{{503, 5}, {501, 20}}));
    QCOMPARE(again->saveLabel(), QStringLiteral("Save (2)"));
    QVERIFY(rowFor(*again, 503).value("pending").toBool());
    QCOMPARE(rowFor(*again, 503).value("trailing").toString(), QStringLiteral("5"));
    // The 9 of this product comes from the backend, so it is shown as the quantity but not marked
    // as waiting to be saved.
    QVERIFY(!rowFor(*again, 502).value("pending").toBool());
    QCOMPARE(rowFor(*again, 502).value("trailing").toString(), QStringLiteral("9"));  // saved earlier
  }

  void draftReading_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("reads");
    QTest::addColumn<QString>("entries");  // "id=qty,…" in order
    // Sorting by key, as QJsonObject does, would put 501 first. The expected order shows that the
    // order of the text has to survive reading.
    QTest::newRow("order kept, a text holding 5") << QByteArray("{\"503\":1, \"501\":\"5\"}") << true << "503=1,501=5";
    QTest::newRow("anything else is 0") << QByteArray("{\"501\":true,\"502\":[1],\"10\":null}") << true << "501=0,502=0,10=0";
    // The inner text contains a closing brace and bracket. A reader that merely looked for the
    // next brace would stop there and lose 8=2.
    QTest::newRow("nested values skipped") << QByteArray("{\"7\":{\"a\":[1,\"}\"]},\"8\":2}") << true << "7=0,8=2";
    // One bad key makes the whole draft unreadable; the good entry for 501 is not taken on its
    // own.
    QTest::newRow("a key that is no whole number") << QByteArray("{\"501\":2,\"abc\":1}") << false << "";
    QTest::newRow("a decimal key") << QByteArray("{\"1.5\":2}") << false << "";
    QTest::newRow("not JSON") << QByteArray("{501:2") << false << "";
    QTest::newRow("not an object") << QByteArray("[1,2]") << false << "";
    // An empty object is a readable draft with no entries, unlike the unreadable texts above.
    QTest::newRow("empty object") << QByteArray("{}") << true << "";
  }
  void draftReading() {
    QFETCH(QByteArray, text);
    const auto read = count_draft::read(text);
    QTEST(read.has_value(), "reads");
    QStringList got;
    // An unreadable draft gives no entries either, so it is the "reads" column that tells it from
    // an empty one.
    for (const auto& e : read.value_or(QList<PendingCounts::Entry>()))
      got << QString::number(e.first) + '=' + QString::number(e.second);
    QTEST(got.join(','), "entries");
  }

  // A draft merges over pending entries; one that cannot be read stays and is ignored.
  void draftMerging() {
    StockRig rig;
    auto c = screen(rig, 12);
    c->set(501, 3);
    // Put straight into the in-memory store, as if another visit had written it after this screen
    // loaded its draft.
    rig.device.prefs.values.insert(draftKey(rig), QStringLiteral("{\"503\":7,\"501\":4}"));
    QCoro::waitFor(c->load());
    // For 501 the draft's 4 replaces the 3 but keeps its first place; 503 is new and goes to the
    // end.
    QCOMPARE(pendingOf(*c), (QList<QPair<qint64, double>>{{501, 4}, {503, 7}}));

    rig.device.prefs.values.insert(draftKey(rig), QStringLiteral("{\"abc\":1}"));
    auto other = screen(rig, 12);
    QVERIFY(other->loaded());
    QVERIFY(other->pending().isEmpty());
    // The unreadable text is still there word for word: loading neither deletes nor overwrites
    // what it could not understand.
    QCOMPARE(rig.device.prefs.value(draftKey(rig)).toString(), QStringLiteral("{\"abc\":1}"));
  }

  // Drafts are kept per user and store: a count of another scope with the same id
  // never sees them. A draft under the old key of the id alone is taken over once,
  // by the scope whose count it fits, and moved to that scope's key.
  void draftScope_data() {
    QTest::addColumn<QString>("key");   // "own", "legacy", or another scope's key
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("pending");  // "id=qty,…"
    QTest::addColumn<bool>("stays");       // the stored text stays under its key
    QTest::newRow("own scope") << "own" << "{\"503\":5}" << "503=5" << true;
    QTest::newRow("another user of the store") << "business.count.meena@mg-road.12" << "{\"503\":5}" << "" << true;
    QTest::newRow("another store") << "business.count.asha@s12.12" << "{\"503\":5}" << "" << true;
    // Both products belong to count 12, so the old draft fits and moves to the new key with its
    // order unchanged.
    QTest::newRow("old key, this count's products") << "legacy" << "{\"504\":2,\"501\":6}" << "504=2,501=6" << false;
    // A single foreign product, 9001, is enough to leave the whole draft alone, including the
    // entry for 501 that would fit.
    QTest::newRow("old key, a product of another count") << "legacy" << "{\"501\":6,\"9001\":2}" << "" << true;
    QTest::newRow("old key, unreadable") << "legacy" << "{\"abc\":1}" << "" << true;
  }
  void draftScope() {
    QFETCH(QString, key);
    QFETCH(QString, draft);
    QFETCH(bool, stays);
    StockRig rig;
    // Turns the two short names into real keys; any other value in the column is already a full
    // key.
    const QString stored = key == QLatin1String("own")      ? draftKey(rig)
                           : key == QLatin1String("legacy") ? QStringLiteral("business.count.12")
                                                            : key;
    rig.device.prefs.values.insert(stored, draft);
    auto c = screen(rig, 12);
    QStringList got;
    for (const auto& e : pendingOf(*c))
      got << QString::number(e.first) + '=' + QString::number(e.second);
    QTEST(got.join(','), "pending");
    // A key that was removed reads as empty text, which is what a moved draft must leave behind.
    QCOMPARE(rig.device.prefs.value(stored).toString(), stays ? draft : QString());
    if (key == QLatin1String("legacy") && !stays)
      QCOMPARE(rig.device.prefs.value(draftKey(rig)).toString(), QStringLiteral("{\"504\":2,\"501\":6}"));
    // A save sends only this scope's entries; the backend knows every one of them.
    if (!got.isEmpty())
      QVERIFY(QCoro::waitFor(c->save()));
    // Taken over once: the next visit finds it under this scope's key only.
    auto again = screen(rig, 12);
    // Holds for each row: what was taken over went with the save, and what was not taken over is
    // still not seen.
    QVERIFY(again->pending().isEmpty());
  }

  // The draft of a count that is no longer open is removed and the user told, once.
  void closedCountDropsItsDraft_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("key");  // "own" or "legacy"
    QTest::addColumn<QString>("told");
    QTest::newRow("applied") << qint64(7) << "own" << kClosedTold;
    QTest::newRow("waiting for approval") << qint64(13) << "own" << kClosedTold;
    QTest::newRow("approved, ready to apply") << qint64(14) << "own" << kClosedTold;
    QTest::newRow("applied, draft under the old key") << qint64(7) << "legacy" << kClosedTold;
    // The counterpart: with count 12 still open the same kind of draft must stay, become pending
    // and cause no message.
    QTest::newRow("still counting") << qint64(12) << "own" << "";
  }
  void closedCountDropsItsDraft() {
    QFETCH(qint64, count);
    QFETCH(QString, key);
    StockRig rig;
    // The draft has to name a product of this very count. Under the old key a foreign product
    // would make the screen leave it alone, as draftScope() shows.
    const qint64 product = rig.countOf(count).value("items").toArray().first().toObject().value("product_id").toInteger();
    const QString stored = key == QLatin1String("own") ? draftKey(rig, count) : QStringLiteral("business.count.%1").arg(count);
    const QString draft = QStringLiteral("{\"%1\":3}").arg(product);
    rig.device.prefs.values.insert(stored, draft);
    // Must exist before the screen does, because the message already comes during the first load.
    SnackLog snacks;
    auto c = screen(rig, count);
    QTEST(snacks.texts().join('|'), "told");
    const bool open = count == 12;
    QCOMPARE(c->isOpen(), open);
    QCOMPARE(c->pending().isEmpty(), !open);
    QCOMPARE(c->saveLabel(), open ? QStringLiteral("Save (1)") : QStringLiteral("Saved"));
    // Checked under both keys: a draft under the old key must not reappear under the new one while
    // the count is closed.
    QCOMPARE(rig.device.prefs.contains(stored), open);
    QCOMPARE(rig.device.prefs.contains(draftKey(rig, count)), open);
    // Told once: the next visit has nothing to remove.
    auto again = screen(rig, count);
    // The log still holds the first message, so a second one would show up as the same text twice,
    // joined by a bar.
    QTEST(snacks.texts().join('|'), "told");
  }

  void saveSends() {
    StockRig rig;
    auto c = screen(rig, 12);
    SnackLog snacks;
    // Having nothing to save counts as success, and no message is shown for it.
    QVERIFY(QCoro::waitFor(c->save()));  // nothing pending: no request
    QCOMPARE(rig.requests(QStringLiteral("/counts/12/save")).size(), 0);
    c->set(503, 6);
    c->set(502, 7);
    const int loads = int(rig.requests(QStringLiteral("/counts/12")).size());
    QVERIFY(QCoro::waitFor(c->save()));
    QCOMPARE(snacks.texts(), QStringList{QStringLiteral("Counts saved.")});
    // Parsed objects compare without regard to order, so this checks the content only; the raw
    // bytes below settle order and number format.
    QCOMPARE(bodyOf(rig.requests(QStringLiteral("/counts/12/save")).first()),
             (QJsonObject{{"counts", QJsonObject{{"502", 7}, {"503", 6}}}}));
    // As sent: the entries in the order they were counted, quantities as decimals.
    QCOMPARE(rig.requests(QStringLiteral("/counts/12/save")).first().body,
             QByteArray(R"({"counts":{"503":6.0,"502":7.0}})"));
    QVERIFY(c->pending().isEmpty());
    // The key itself must go; an empty object left behind would still be a draft.
    QVERIFY(!rig.device.prefs.contains(draftKey(rig)));
    QCOMPARE(c->saveLabel(), QStringLiteral("Saved"));
    QVERIFY(!c->busy());
    QCOMPARE(actualOf(rig, 12, 502), 7.0);
    // The reload is what turns the saved quantities into the screen's own, so the row below shows
    // 6 without the pending mark.
    QCOMPARE(rig.requests(QStringLiteral("/counts/12")).size(), loads + 1);  // loaded again
    QCOMPARE(rowFor(*c, 503).value("trailing").toString(), QStringLiteral("6"));
    QVERIFY(!rowFor(*c, 503).value("pending").toBool());
  }

  void saveFailures_data() {
    QTest::addColumn<bool>("quiet");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("told");
    QTest::newRow("offline") << false << true << kNotSaved;
    // Quiet leaves out only the message of success. A failure is told either way, since the user
    // must know the entries are still on the phone.
    QTest::newRow("offline, quiet") << true << true << kNotSaved;
    QTest::newRow("refused, quiet") << true << false << "This count is closed.";
  }
  void saveFailures() {
    QFETCH(bool, quiet);
    QFETCH(bool, offline);
    StockRig rig;
    auto c = screen(rig, 12);
    c->set(502, 7);
    SnackLog snacks;
    if (offline)
      rig.backend.setRefuseConnections(true);
    else
      rig.fault(QStringLiteral("/counts/12/save"), BackendFault::answer(BackendReply::error(409, QStringLiteral("This count is closed."))));
    // The result is false whether the backend could not be reached or refused, which lets a caller
    // such as apply() stop there.
    QVERIFY(!QCoro::waitFor(c->save(quiet)));
    QTEST(snacks.texts().join('|'), "told");
    QCOMPARE(pendingOf(*c), (QList<QPair<qint64, double>>{{502, 7}}));
    // The entry is kept twice after a failure, on the screen and on the device, so closing the app
    // now would not lose it.
    QTRY_COMPARE(rig.device.prefs.value(draftKey(rig)).toString(), QStringLiteral("{\"502\":7}"));
    QCOMPARE(c->saveLabel(), QStringLiteral("Save (1)"));
    QVERIFY(!c->busy());
    QVERIFY(rowFor(*c, 502).value("pending").toBool());
  }

  // An entry made or changed while the save ran stays pending and in the draft.
  void entriesDuringSave() {
    StockRig rig;
    auto c = screen(rig, 12);
    c->set(502, 7);
    c->set(503, 6);
    // The delay holds back the answer for 300 ms, long enough to change entries while the request
    // is under way.
    rig.fault(QStringLiteral("/counts/12/save"), BackendFault::delay(300), 1);
    // The save runs up to its first wait before returning, so the busy flag can be checked on the
    // next line.
    auto saving = c->save();
    QVERIFY(c->busy());
    QVERIFY(!c->canSave());
    c->set(502, 8);
    c->set(501, 20);
    QVERIFY(QCoro::waitFor(std::move(saving)));
    // Only entries still equal to what was sent are cleared. 503 went as 6 and is done; 502 went
    // as 7 but is now 8, and 501 was never sent, so both stay.
    QCOMPARE(pendingOf(*c), (QList<QPair<qint64, double>>{{502, 8}, {501, 20}}));
    QCOMPARE(rig.device.prefs.value(draftKey(rig)).toString(), QStringLiteral("{\"502\":8,\"501\":20}"));
    // The backend has the 7 that was sent; the later 8 waits for the next save.
    QCOMPARE(actualOf(rig, 12, 502), 7.0);
    QCOMPARE(actualOf(rig, 12, 503), 6.0);
  }

  // The draft lives in the real preferences store: it outlasts a restart and goes
  // with the first successful save.
  void draftSurvivesARestart() {
    StockRig rig;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prefs.db"));
    {
      SqlitePreferences prefs(path);
      auto c = screen(rig, 12, &prefs);
      c->set(504, 14);
      // Waits until the draft is written. The screen is then destroyed before the preferences it
      // points to, being declared after them.
      QCoro::waitFor(c->keepLocal());
    }
    {
      // A new object on the same file is what a restart amounts to: nothing is carried over in
      // memory.
      SqlitePreferences prefs(path);
      auto c = screen(rig, 12, &prefs);
      QCOMPARE(pendingOf(*c), (QList<QPair<qint64, double>>{{504, 14}}));
      rig.backend.setRefuseConnections(true);
      // The failed save must leave the draft in place; only the successful one after it may remove
      // the key.
      QVERIFY(!QCoro::waitFor(c->save()));
      rig.backend.setRefuseConnections(false);
      QVERIFY(QCoro::waitFor(c->save()));
    }
    // Opened a third time, so the check reads what is in the file and not what the last screen
    // remembered.
    SqlitePreferences prefs(path);
    QVERIFY(!prefs.contains(draftKey(rig)));
    QCOMPARE(actualOf(rig, 12, 504), 14.0);
  }

  void applyShown_data() {
    QTest::addColumn<bool>("owner");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("open");
    // Apply needs both the owner and a count that is counting or in review. Entries depend on the
    // status alone, so staff can count without being able to apply.
    QTest::newRow("owner, counting") << true << qint64(12) << true << true;
    QTest::newRow("owner, review") << true << qint64(14) << true << false;
    QTest::newRow("owner, waiting for approval") << true << qint64(13) << false << false;
    QTest::newRow("owner, applied") << true << qint64(7) << false << false;
    QTest::newRow("staff, counting") << false << qint64(12) << false << true;
    QTest::newRow("staff, review") << false << qint64(14) << false << false;
  }
  void applyShown() {
    QFETCH(bool, owner);
    QFETCH(qint64, count);
    // In this rig an empty list of rights makes the user the owner, while a list of rights makes
    // the same user staff.
    StockRig rig(QStringLiteral("kiran"), owner ? QStringList() : QStringList{"till", "stock", "checkin"});
    auto c = screen(rig, count);
    QTEST(c->showApply(), "shown");
    QTEST(c->isOpen(), "open");
  }

  void applyAReviewedCount() {
    StockRig rig;
    auto c = screen(rig, 14);
    SnackLog snacks;
    QStringList asked;
    // The first round answers no, so the question is recorded and nothing may reach the backend.
    answerConfirm(*c, false, &asked);
    QCoro::waitFor(c->apply());
    QCOMPARE(asked, (QStringList{"Apply this count?",
                                 "Stock is changed to the counted quantities. A large difference goes for approval first.",
                                 "Apply"}));
    QCOMPARE(rig.requests(QStringLiteral("/counts/14/save")).size(), 0);  // nothing pending: straight to the question
    QCOMPARE(rig.requests(QStringLiteral("/counts/14/apply")).size(), 0);
    QVERIFY(snacks.texts().isEmpty());

    // Without this the earlier handler would stay connected and still answer no ahead of the new
    // one.
    QObject::disconnect(c.get(), &CountScreen::askConfirm, nullptr, nullptr);
    answerConfirm(*c, true, nullptr);
    QCoro::waitFor(c->apply());
    QCOMPARE(snacks.texts(), QStringList{QStringLiteral("Applied · 1 products adjusted")});
    QCOMPARE(bodyOf(rig.requests(QStringLiteral("/counts/14/apply")).first()), QJsonObject());
    // The screen shows the new status without a reload by the test, and Apply disappears because
    // the count is no longer in review.
    QCOMPARE(c->progressText(), QStringLiteral("2 / 2 counted · applied"));
    QVERIFY(!c->showApply());
  }

  void applyALargeDifference() {
    StockRig rig;
    auto c = screen(rig, 12);
    SnackLog snacks;
    answerConfirm(*c, true, nullptr);
    c->set(507, 10);  // 2 × ₹1,320 short
    // apply() saves pending entries before it asks, so the 10 for 507 is part of what the backend
    // judges: a shortage of 2 × ₹1,320 = ₹2,640.
    QCoro::waitFor(c->apply());
    // The quiet save tells nothing; the answer's status does.
    QCOMPARE(snacks.texts(), QStringList{QStringLiteral("The difference is large — it waits for approval on the website.")});
    // The counted quantity is stored although the stock change still waits for approval, so
    // progress below rises from 1 to 2 of 5.
    QCOMPARE(actualOf(rig, 12, 507), 10.0);
    QVERIFY(c->pending().isEmpty());
    QCOMPARE(rig.countOf(12).value("status").toString(), QStringLiteral("pending_approval"));
    QVERIFY(!c->isOpen());
    QVERIFY(!c->showApply());
    QCOMPARE(c->progressText(), QStringLiteral("2 / 5 counted · waiting for approval"));
  }

  void applyFailures() {
    // A failed quiet save stops it before the question.
    StockRig rig;
    auto c = screen(rig, 12);
    SnackLog snacks;
    int asked = 0;
    // Only counts the question and never answers it, as the failed save must keep it from being
    // asked.
    QObject::connect(c.get(), &CountScreen::askConfirm, c.get(), [&asked] { ++asked; });
    c->set(501, 24);
    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(c->apply());
    QCOMPARE(asked, 0);
    QCOMPARE(snacks.texts(), QStringList{kNotSaved});
    rig.backend.setRefuseConnections(false);

    // Refused by the backend: its message.
    StockRig staff(QStringLiteral("kiran"), {"till", "stock", "checkin"});
    // The screen shows staff no Apply button, so apply() is called directly to see what the user
    // is told when the backend itself says no.
    auto s = screen(staff, 14);
    SnackLog refused;
    answerConfirm(*s, true, nullptr);
    QCoro::waitFor(s->apply());
    QCOMPARE(refused.texts(), QStringList{QStringLiteral("Only the owner can apply a count.")});
    QCOMPARE(staff.countOf(14).value("status").toString(), QStringLiteral("review"));
  }

  void leaving_data() {
    QTest::addColumn<bool>("pending");
    QTest::addColumn<bool>("offline");
    QTest::addColumn<QString>("told");
    QTest::addColumn<int>("saves");
    // With nothing pending there is no reason to wait, and the page closes within the call to
    // back().
    QTest::newRow("nothing pending: at once") << false << false << "" << 0;
    QTest::newRow("pending: a quiet save first") << true << false << "" << 1;
    // No save is recorded here because the refused connection never became a request.
    QTest::newRow("pending, offline: told, closed, kept") << true << true << kNotSaved << 0;
  }
  void leaving() {
    QFETCH(bool, pending);
    QFETCH(bool, offline);
    StockRig rig;
    auto c = screen(rig, 12);
    if (pending)
      c->set(503, 5);
    QSignalSpy closing(c.get(), &CountScreen::closeRequested);
    SnackLog snacks;
    // Set only after the screen has loaded, so that just the save on leaving is affected.
    rig.backend.setRefuseConnections(offline);
    c->back();
    if (!pending)
      QCOMPARE(closing.size(), 1);
    // With entries pending the page closes once the save has ended, whether it worked or not; a
    // failed save must not trap the user.
    QTRY_COMPARE(closing.size(), 1);
    QTEST(snacks.texts().join('|'), "told");
    QTEST(int(rig.requests(QStringLiteral("/counts/12/save")).size()), "saves");
    rig.backend.setRefuseConnections(false);
    // The old screen has to be gone and the backend reachable again, so the next visit shows what
    // the device kept.
    c.reset();
    auto again = screen(rig, 12);
    // Only the offline case leaves 503 pending. Online, the save on leaving took it off the
    // device.
    QCOMPARE(again->pending().contains(503), pending && offline);
  }

  void loadFailures() {
    StockRig rig;
    auto missing = screen(rig, 999);
    QVERIFY(!missing->loaded());
    // The text is the backend's own message, and the title falls back to a general one since no
    // count number is known.
    QCOMPARE(missing->errorText(), QStringLiteral("No such count."));
    QCOMPARE(missing->title(), QStringLiteral("Count stock"));

    auto c = screen(rig, 12);
    rig.backend.setRefuseConnections(true);
    // The same screen loads again without a connection: the count already shown stays, and no
    // error text replaces it.
    QCoro::waitFor(c->load());
    QVERIFY(c->loaded());
    QCOMPARE(c->errorText(), QString());
    QCOMPARE(c->title(), QStringLiteral("CNT-0012"));
  }
};

QTEST_MAIN(TestStockCounts)
#include "test_stock_counts.moc"
