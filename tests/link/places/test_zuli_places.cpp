// The placements: reading placement objects, the list of the run, closing for the
// day, links, and what a host shows.
#include "link/places/zuli_places.h"
#include "link/places/zuli_places_block.h"
#include "link/places/zuli_places_model.h"
#include "platform/url_opener.h"
#include "support/fake_platform.h"
#include "support/test_support.h"

#include "link/places/fake_get.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Unreadable text gives an empty object and no error, so a typing mistake in a test's JSON shows
// up as missing fields.
QJsonObject obj(const char* json) { return QJsonDocument::fromJson(json).object(); }

// The items are pasted in as they are, without a check, so a test can send anything there: "[]"
// gives {"ok":true,"items":[]}.
QByteArray answer(const char* itemsJson, bool ok = true) {
  return QByteArray("{\"ok\":") + (ok ? "true" : "false") + ",\"items\":" + itemsJson + "}";
}

// Keeps the order of the list, so comparing the result checks the order of the placements and not
// just which ones are there.
QStringList ids(const QList<QJsonObject>& items) {
  QStringList out;
  for (const QJsonObject& o : items)
    out.append(zuli_places::s(o, QStringLiteral("id")));
  return out;
}

QStringList ids(const ZuliPlacesModel& model) {
  QStringList out;
  for (int i = 0; i < model.rowCount(); ++i)
    out.append(model.block(i)->placeId());
  return out;
}

// Stands in for the browser. The address is recorded before the failure is thrown, so a test can
// tell a link that failed to open from one that was never tried. Tests install it by pointer and
// must take it out again before it goes out of scope.
class RecordingOpener final : public UrlOpener {
public:
  QCoro::Task<bool> openExternal(QUrl url) override {
    opened.append(url);
    if (fail)
      throw UrlOpenError("no browser");
    co_return true;
  }
  QList<QUrl> opened;
  bool fail = false;
};

// A device with placements on it, started as at a run's first host.
struct Run {
  // Only addresses are handed over, and the getter from FakeGet refers back to its object, so the
  // device and the net must be declared before the Run and outlive it. Nothing is started here: a
  // test calls start(), or gives the places to a layout.
  explicit Run(FakePlatform& device, FakeGet& net) : places(&device.prefs, &device.clock, net.get()) {}
  ZuliPlaces places;
};

}  // namespace

// The tests go from the inside out: first the plain functions on texts, dates and JSON values,
// then ZuliPlaces with a fake store, clock and network, then the layout's rows and single blocks.
// The fakes make the order of events a matter of the test: FakeGet holds an answer until it is
// released, and time moves only when the test sets the clock. Two Run objects one after the other
// on the same FakePlatform stand for a restart, as only the stored values carry over.
class TestZuliPlaces : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { test_support::registerQml(); }

  // Only a number sign and exactly six ASCII hexadecimal digits count. That is stricter than
  // QColor, which also reads "#fff", "red" and eight digits with an alpha part, so handing the
  // text straight to QColor would break several rows.
  void colourTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("rgb");
    // QColor::name() writes lower case, hence the different spelling of the expected text.
    QTest::newRow("mixed case") << "#7c3AEd" << true << "#7c3aed";
    QTest::newRow("green") << "#00ff00" << true << "#00ff00";
    QTest::newRow("no number sign") << "7c3AEd" << false << "";
    QTest::newRow("three digits") << "#fff" << false << "";
    QTest::newRow("eight digits") << "#ff00ff00" << false << "";
    QTest::newRow("not hexadecimal") << "#GG0000" << false << "";
    QTest::newRow("spaces around") << " #00ff00" << false << "";
    QTest::newRow("a colour name") << "red" << false << "";
    QTest::newRow("empty") << "" << false << "";
    // Nothing may follow the six digits, a final line break included.
    QTest::newRow("trailing newline") << "#00ff00\n" << false << "";
    QTest::newRow("trailing carriage return") << "#00ff00\r" << false << "";
    QTest::newRow("trailing space") << "#00ff00 " << false << "";
    // The last character is U+FF10, a digit by Unicode's rules but not an ASCII one, so a check
    // with QChar::isDigit() would let it through.
    QTest::newRow("full-width digit") << QString::fromUtf8("#00ff0\xef\xbc\x90") << false << "";
  }
  void colourTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, rgb);
    const auto colour = zuli_places::hex(text);
    QCOMPARE(colour.has_value(), valid);
    // A refused text gives an empty optional, which must not be dereferenced.
    if (valid) {
      QCOMPARE(colour->name(), rgb);
      QCOMPARE(colour->alpha(), 255);
    }
  }

  void countdownText_data() {
    QTest::addColumn<QString>("until");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    // 18:00 India time is 12:30 UTC.
    const QDateTime end(QDate(2026, 12, 18), QTime(12, 30), Qt::UTC);
    const QString at = QStringLiteral("2026-12-18T18:00");
    // 26 h 5 min are 93900 s: one day takes 86400, two hours take 7200 of the remaining 7500, and
    // the last 300 s are 5 minutes.
    QTest::newRow("1 day 2 hours 5 minutes before") << at << end.addSecs(-(26 * 3600 + 5 * 60)) << "1d 2h 5m";
    QTest::newRow("59 minutes before") << at << end.addSecs(-59 * 60) << "0h 59m";
    // 3570 s hold 59 whole minutes; the 30 s left over are dropped, not rounded up to an hour.
    QTest::newRow("59.5 minutes before, rounded down") << at << end.addSecs(-(59 * 60 + 30)) << "0h 59m";
    // The day part appears from exactly 86400 s on, and hours and minutes are then written even
    // when they are zero.
    QTest::newRow("exactly one day before") << at << end.addDays(-1) << "1d 0h 0m";
    // The end itself still belongs to the countdown; the closing text starts only once the time is
    // past, as the next row shows.
    QTest::newRow("at the end") << at << end << "0h 0m";
    QTest::newRow("one second after") << at << end.addSecs(1) << "Sale over";
    QTest::newRow("space for the T") << "2026-12-18 18:00" << end.addSecs(-3600) << "1h 0m";
    // A text that names its own zone is taken at its word: 12:30Z is the same instant as 18:00 in
    // India, so 120 s before it gives 2 minutes.
    QTest::newRow("complete date and time") << "2026-12-18T12:30:00Z" << end.addSecs(-120) << "0h 2m";
    QTest::newRow("complete with offset") << "2026-12-18T18:00:00+05:30" << end.addSecs(-120) << "0h 2m";
    // An end that cannot be read counts as over, even with a time three days before the usual end,
    // so a mistyped date never shows a running countdown.
    QTest::newRow("unreadable") << "next friday" << end.addDays(-3) << "Sale over";
    QTest::newRow("empty") << "" << end.addDays(-3) << "Sale over";
  }
  void countdownText() {
    QFETCH(QString, until);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(zuli_places::countdownText(until, QStringLiteral("Sale over"), now), text);
  }

  // A time without a zone is read as India's and not as the device's, so a phone set to another
  // zone counts down to the same instant.
  void countdownEndIsIndiaTime() {
    const auto end = zuli_places::countdownEnd(QStringLiteral("2026-12-18T18:00"));
    QVERIFY(end.has_value());
    QCOMPARE(end->toUTC(), QDateTime(QDate(2026, 12, 18), QTime(12, 30), Qt::UTC));
  }

  // India is 5 h 30 min ahead of UTC, so its date changes at 18:30 UTC: 18:29:59 is still 23:59:59
  // on the 17th, one second later it is midnight on the 18th. Taking the UTC date would be wrong
  // for the rest of that UTC day.
  void todayInIndia() {
    QCOMPARE(zuli_places::today(QDateTime(QDate(2026, 12, 17), QTime(18, 29, 59), Qt::UTC)),
             QStringLiteral("2026-12-17"));
    QCOMPARE(zuli_places::today(QDateTime(QDate(2026, 12, 17), QTime(18, 30), Qt::UTC)), QStringLiteral("2026-12-18"));
    QCOMPARE(zuli_places::today(QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC)), QStringLiteral("2026-01-01"));
  }

  // Values of other types become text instead of being dropped: whole numbers have no decimals, a
  // list turns into its JSON, and null reads the same as a missing field. Texts lose the spaces
  // around them.
  void textsOfValues() {
    const QJsonObject o = obj(R"({"a":" x ","n":5,"d":2.5,"b":true,"z":null,"l":[1]})");
    QCOMPARE(zuli_places::s(o, "a"), QStringLiteral("x"));
    QCOMPARE(zuli_places::s(o, "n"), QStringLiteral("5"));
    QCOMPARE(zuli_places::s(o, "d"), QStringLiteral("2.5"));
    QCOMPARE(zuli_places::s(o, "b"), QStringLiteral("true"));
    QCOMPARE(zuli_places::s(o, "z"), QString());
    QCOMPARE(zuli_places::s(o, "missing"), QString());
    QCOMPARE(zuli_places::s(o, "l"), QStringLiteral("[1]"));
  }

  // Of the six elements only the two objects stay. A single object is not taken for a list of one,
  // and a missing value gives an empty list.
  void listKeepsObjects() {
    QCOMPARE(zuli_places::list(QJsonDocument::fromJson(R"([{"id":"a"},1,"x",null,[2],{"id":"b"}])").array()).size(), 2);
    QVERIFY(zuli_places::list(QJsonValue(obj(R"({"id":"a"})"))).isEmpty());
    QVERIFY(zuli_places::list(QJsonValue()).isEmpty());
  }

  void picturesOnlyFromTheWeb_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("https") << "https://cdn.talvex.in/a.png" << "https://cdn.talvex.in/a.png";
    QTest::newRow("http, trimmed") << " http://cdn.talvex.in/a.png " << "http://cdn.talvex.in/a.png";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("resource") << "qrc:/qt/qml/Tillora/BusinessApp.qml" << "";
    QTest::newRow("data") << "data:image/png;base64,AAAA" << "";
    QTest::newRow("relative") << "a.png" << "";
    QTest::newRow("no host") << "https:///a.png" << "";
  }
  void picturesOnlyFromTheWeb() {
    QFETCH(QString, src);
    QFETCH(QString, loaded);
    QCOMPARE(zuli_places::picture(src), loaded);
  }

  // Web, phone and mail addresses open; other schemes do not. An address without a scheme is not
  // completed with https, it is refused as well.
  void linksOpenOnlyWithAllowedSchemes_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("opened");
    QTest::newRow("web address with spaces around") << "  https://talvex.in/offers  " << "https://talvex.in/offers";
    QTest::newRow("http") << "http://talvex.in" << "http://talvex.in";
    // QUrl turns the scheme into lower case, so the opened address differs from the link as
    // written.
    QTest::newRow("upper-case scheme") << "HTTPS://talvex.in" << "https://talvex.in";
    QTest::newRow("phone") << "tel:+919822012345" << "tel:+919822012345";
    QTest::newRow("mail") << "mailto:help@talvex.in" << "mailto:help@talvex.in";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("script") << "javascript:void 0" << "";
    QTest::newRow("ftp") << "ftp://talvex.in/x" << "";
    QTest::newRow("no scheme") << "talvex.in/offers" << "";
    QTest::newRow("empty") << "" << "";
  }
  void linksOpenOnlyWithAllowedSchemes() {
    QFETCH(QString, link);
    QFETCH(QString, opened);
    RecordingOpener opener;
    url_opener::setCurrent(&opener);
    QCoro::waitFor(ZuliPlaces::open(link));
    // Taken out before the checks: a failing check returns at once and would leave the current
    // opener pointing at a destroyed local.
    url_opener::setCurrent(nullptr);
    // A refused link must not reach the opener at all, not even as an empty address.
    if (opened.isEmpty()) {
      QVERIFY(opener.opened.isEmpty());
    } else {
      QCOMPARE(opener.opened.size(), 1);
      QCOMPARE(opener.opened.first().toString(), opened);
    }
  }

  // open() has to keep the exception to itself, since waitFor() would pass it on and end the test.
  // The one recorded address shows that opening was tried.
  void aLinkThatFailsToOpenDoesNothing() {
    RecordingOpener opener;
    opener.fail = true;
    url_opener::setCurrent(&opener);
    QCoro::waitFor(ZuliPlaces::open(QStringLiteral("https://talvex.in")));
    url_opener::setCurrent(nullptr);
    QCOMPARE(opener.opened.size(), 1);
  }

  // The stored list of the stored language shows at once; the answer replaces it and its stored copy.
  void startShowsTheStoredListThenTheAnswer() {
    FakePlatform device;
    FakeGet net;
    device.prefs.values.insert(QStringLiteral("app_lang"), QStringLiteral("hi"));
    device.prefs.values.insert(QStringLiteral("zuli.places.hi"), QStringLiteral(R"([{"id":"old","pos":"top"}])"));
    // A second language in the store shows whether the right key is used: this list must neither
    // be shown nor be overwritten by the Hindi answer.
    device.prefs.values.insert(QStringLiteral("zuli.places.en"), QStringLiteral(R"([{"id":"english","pos":"top"}])"));
    // Holding the answer leaves time to look at the stored list before it is replaced.
    net.hold = true;
    net.body = answer(R"([{"id":"new","pos":"top"},{"id":"p","pos":"popup"}])");
    Run run(device, net);
    run.places.start();
    QCOMPARE(ids(run.places.items()), QStringList{"old"});
    QCOMPARE(net.asked, QStringList{"/api/v1/apps/placements?app=business&lang=hi"});
    // The language serves the whole run.
    device.prefs.values.insert(QStringLiteral("app_lang"), QStringLiteral("ta"));
    // The second start() neither asks again nor picks up the new language, so the count stays at 1
    // with "hi" in the path.
    run.places.start();
    QCOMPARE(net.asked.size(), 1);
    // Created after the start, so it counts only the change made by the answer and not the one for
    // the stored list.
    QSignalSpy changed(&run.places, &ZuliPlaces::itemsChanged);
    net.release();
    // Popups are in this list too; sorting by position is left to the layout.
    QTRY_COMPARE(ids(run.places.items()), (QStringList{"new", "p"}));
    QCOMPARE(changed.size(), 1);
    QTRY_COMPARE(QJsonDocument::fromJson(device.prefs.values.value("zuli.places.hi").toString().toUtf8()).array().size(), 2);
    QCOMPARE(device.prefs.values.value("zuli.places.en").toString(), QStringLiteral(R"([{"id":"english","pos":"top"}])"));
  }

  // "ok" must be the JSON value true, so a missing one and the text "true" are both refused. The
  // row that is not UTF-8 has the right shape otherwise, and the empty optional is how FakeGet
  // reports no answer or a status other than 200.
  void aBadAnswerChangesNothing_data() {
    QTest::addColumn<std::optional<QByteArray>>("body");
    QTest::newRow("ok false") << std::optional<QByteArray>(answer(R"([{"id":"new","pos":"top"}])", false));
    QTest::newRow("ok missing") << std::optional<QByteArray>(QByteArray(R"({"items":[{"id":"new"}]})"));
    QTest::newRow("ok a text") << std::optional<QByteArray>(QByteArray(R"({"ok":"true","items":[{"id":"new"}]})"));
    QTest::newRow("a list") << std::optional<QByteArray>(QByteArray(R"([{"id":"new"}])"));
    QTest::newRow("not JSON") << std::optional<QByteArray>(QByteArray("<html>busy</html>"));
    QTest::newRow("not UTF-8") << std::optional<QByteArray>(QByteArray("{\"ok\":true,\"items\":[{\"id\":\"\xff\xfe\"}]}"));
    QTest::newRow("no answer or another status") << std::optional<QByteArray>();
  }
  void aBadAnswerChangesNothing() {
    QFETCH(std::optional<QByteArray>, body);
    FakePlatform device;
    FakeGet net;
    const QString stored = QStringLiteral(R"([{"id":"kept","pos":"bottom"}])");
    device.prefs.values.insert(QStringLiteral("zuli.places.en"), stored);
    net.body = body;
    Run run(device, net);
    QSignalSpy changed(&run.places, &ZuliPlaces::itemsChanged);
    run.places.start();
    QCoro::waitFor(run.places.refresh(QStringLiteral("en")));
    // One request comes from start(), the other from the direct refresh() that the test can wait
    // for.
    QCOMPARE(net.asked.size(), 2);
    QCOMPARE(ids(run.places.items()), QStringList{"kept"});
    QCOMPARE(changed.size(), 1);  // the stored list at start
    QCOMPARE(device.prefs.values.value("zuli.places.en").toString(), stored);
    // The stored text was put straight into the values and is not counted, so 0 means that a bad
    // answer does not even write the old list again.
    QCOMPARE(device.prefs.writes, 0);
  }

  void anUnreadableStoredListLeavesTheListEmpty() {
    FakePlatform device;
    FakeGet net;
    device.prefs.values.insert(QStringLiteral("zuli.places.en"), QStringLiteral("{not json"));
    Run run(device, net);
    run.places.start();
    QVERIFY(run.places.items().isEmpty());
    // A broken stored list must not stop the start: the request still goes out and can bring a
    // good one.
    QCOMPARE(net.asked.size(), 1);
  }

  void aLateAnswerDoesNotReplaceANewerOne() {
    FakePlatform device;
    FakeGet net;
    Run run(device, net);
    net.hold = true;
    net.body = answer(R"([{"id":"first"}])");
    // Runs until it waits inside FakeGet. "hold" is looked at when a request is made, so turning
    // it off below lets the second request through while this one stays waiting.
    auto first = run.places.refresh(QStringLiteral("en"));
    net.hold = false;
    net.body = answer(R"([{"id":"second"}])");
    QCoro::waitFor(run.places.refresh(QStringLiteral("en")));
    QCOMPARE(ids(run.places.items()), QStringList{"second"});
    // FakeGet reads the body when it resumes and not when it was asked, so the first answer has to
    // be put back before the release.
    net.body = answer(R"([{"id":"first"}])");
    net.release();
    // Waiting for the first request to finish makes sure that its late answer has been dealt with;
    // without this the last check could pass too early.
    QCoro::waitFor(std::move(first));
    QCOMPARE(ids(run.places.items()), QStringList{"second"});
  }

  // Closing hides a placement at once, writes today's India date, and holds for the
  // rest of that day across restarts; on the next day it shows again.
  void closingLastsTheIndiaDay() {
    FakePlatform device;
    FakeGet net;
    // 23:59 in India.
    device.clock.current = QDateTime(QDate(2026, 12, 17), QTime(18, 29), Qt::UTC);
    device.prefs.values.insert(QStringLiteral("zuli.places.en"),
                               QStringLiteral(R"([{"id":"a","pos":"top"},{"id":"b","pos":"top"}])"));
    {
      // FakeGet has no body here, so no answer replaces the stored list and the differences below
      // come from closing alone.
      Run run(device, net);
      run.places.start();
      ZuliPlacesLayout one, two;
      one.setPlaces(&run.places);
      two.setPlaces(&run.places);
      QCOMPARE(ids(*one.top()), (QStringList{"a", "b"}));
      QCoro::waitFor(run.places.close(QStringLiteral("a")));
      QCOMPARE(ids(*one.top()), QStringList{"b"});
      // Both layouts share one ZuliPlaces, so closing in one host removes the placement from the
      // other as well.
      QCOMPARE(ids(*two.top()), QStringList{"b"});
      QCOMPARE(device.prefs.values.value("zuli.places.closed.a").toString(), QStringLiteral("2026-12-17"));
    }
    {
      Run sameDay(device, net);
      sameDay.places.start();
      // A new Run knows of the closing only through the stored date, which still equals today's
      // date in India.
      QCOMPARE(sameDay.places.closed(), QSet<QString>{"a"});
      ZuliPlacesLayout layout;
      layout.setPlaces(&sameDay.places);
      QCOMPARE(ids(*layout.top()), QStringList{"b"});
    }
    // One minute later it is the next day in India.
    device.clock.current = device.clock.current.addSecs(60);
    {
      // The clock now says 18:30 UTC, midnight on the 18th in India. The stored 2026-12-17 no
      // longer equals today, so the placement is not closed any more.
      Run nextDay(device, net);
      nextDay.places.start();
      QVERIFY(nextDay.places.closed().isEmpty());
      ZuliPlacesLayout layout;
      layout.setPlaces(&nextDay.places);
      QCOMPARE(ids(*layout.top()), (QStringList{"a", "b"}));
      // The record of the day before stays.
      QCOMPARE(device.prefs.values.value("zuli.places.closed.a").toString(), QStringLiteral("2026-12-17"));
    }
  }

  void aFailingStoreStillHidesForTheRun() {
    FakePlatform device;
    FakeGet net;
    device.prefs.failWrites = true;
    Run run(device, net);
    // The failed write must not come out of close() as an exception, which would end the test
    // here. The closing is then known to this run only.
    QCoro::waitFor(run.places.close(QStringLiteral("a")));
    QCOMPARE(run.places.closed(), QSet<QString>{"a"});
  }

  // Two popups show one after the other; "side" and other positions never show.
  void theHostShowsPositionsAndOnePopup() {
    FakePlatform device;
    FakeGet net;
    // Positions are compared exactly: of the nine placements two are top, one is bottom and two
    // are popups, while "side", " top", "TOP" and a missing position show nowhere.
    device.prefs.values.insert(QStringLiteral("zuli.places.en"), QStringLiteral(R"([
      {"id":"p1","pos":"popup"},{"id":"t1","pos":"top"},{"id":"s","pos":"side"},{"id":"b1","pos":"bottom"},
      {"id":"p2","pos":"popup"},{"id":"t2","pos":"top"},{"id":"sp","pos":" top"},{"id":"n"},{"id":"u","pos":"TOP"}])"));
    Run run(device, net);
    ZuliPlacesLayout layout;
    layout.setPlaces(&run.places);
    // Giving the places to a layout is enough to start them; the test does not call start()
    // itself.
    QVERIFY(run.places.started());
    QCOMPARE(ids(*layout.top()), (QStringList{"t1", "t2"}));
    QCOMPARE(ids(*layout.bottom()), QStringList{"b1"});
    QCOMPARE(ids(*layout.popup()), QStringList{"p1"});
    // Closing the first popup brings up the next one in the order of the list. The rows at the top
    // are left as they were.
    QCoro::waitFor(run.places.close(QStringLiteral("p1")));
    QCOMPARE(ids(*layout.popup()), QStringList{"p2"});
    QCoro::waitFor(run.places.close(QStringLiteral("p2")));
    QCOMPARE(layout.popup()->rowCount(), 0);
    QCOMPARE(ids(*layout.top()), (QStringList{"t1", "t2"}));
  }

  // A new list keeps the rows of placements that stay: rows are removed and inserted, never reset.
  void aNewListMovesOnlyTheRowsThatChange() {
    FakePlatform device;
    FakeGet net;
    device.prefs.values.insert(QStringLiteral("zuli.places.en"),
                               QStringLiteral(R"([{"id":"a","pos":"top"},{"id":"b","pos":"top"},{"id":"c","pos":"top"}])"));
    net.body = answer(R"([{"id":"b","pos":"top"},{"id":"d","pos":"top"},{"id":"c","pos":"top"},{"id":"e","pos":"top"}])");
    // Held back so that the blocks and the spies below are taken while the rows of the stored list
    // are still in place.
    net.hold = true;
    Run run(device, net);
    ZuliPlacesLayout layout;
    layout.setPlaces(&run.places);
    // The pointers are kept to compare identity later: a placement that stays must keep its very
    // block object, not get an equal new one.
    ZuliPlacesBlock* b = layout.top()->block(1);
    ZuliPlacesBlock* c = layout.top()->block(2);
    QSignalSpy reset(layout.top(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(layout.top(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(layout.top(), &QAbstractItemModel::rowsRemoved);
    net.release();
    QTRY_COMPARE(ids(*layout.top()), (QStringList{"b", "d", "c", "e"}));
    // Row a is gone, so b has moved from row 1 to row 0, while d comes in between b and c and
    // keeps c at row 2.
    QCOMPARE(layout.top()->block(0), b);
    QCOMPARE(layout.top()->block(2), c);
    QCOMPARE(reset.size(), 0);
    // The two inserted rows are d and e, the one removed is a. Rebuilding the whole list would
    // show up as a reset or as more rows.
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(removed.size(), 1);
  }

  void blockColours() {
    ZuliPlacesBlock tinted(obj(R"({"bg1":" \u00237c3AEd ","bg2":"nope"})"), nullptr, nullptr);
    QVERIFY(tinted.hasBackground());
    QCOMPARE(tinted.background1().name(), QStringLiteral("#7c3aed"));
    QCOMPARE(tinted.background2(), tinted.background1());
    QCOMPARE(tinted.foreground(), QColor(Qt::white));

    ZuliPlacesBlock coloured(obj(R"({"bg1":"\u0023000000","bg2":"\u0023FFFFFF","color":"\u0023ffcc00"})"), nullptr, nullptr);
    QCOMPARE(coloured.background2(), QColor(Qt::white));
    QCOMPARE(coloured.foreground().name(), QStringLiteral("#ffcc00"));

    // Without the number sign there is no background, and "color" is ignored.
    ZuliPlacesBlock plain(obj(R"({"bg1":"7c3AEd","color":"\u0023ffcc00"})"), nullptr, nullptr);
    QVERIFY(!plain.hasBackground());
    QVERIFY(!plain.foreground().isValid());
  }

  // The type is trimmed but its case counts. "slider" shares the kind of "cards", and a type that
  // is not known becomes "text", so such a placement still has a kind to be shown by.
  void blockKinds_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("kind");
    QTest::newRow("image") << "image" << "image";
    QTest::newRow("trimmed") << " video " << "video";
    QTest::newRow("countdown") << "countdown" << "countdown";
    QTest::newRow("buttons") << "buttons" << "buttons";
    QTest::newRow("cards") << "cards" << "cards";
    QTest::newRow("slider") << "slider" << "cards";
    QTest::newRow("quote") << "quote" << "quote";
    QTest::newRow("unknown") << "banner" << "text";
    QTest::newRow("case matters") << "Image" << "text";
    QTest::newRow("missing") << "" << "text";
  }
  void blockKinds() {
    QFETCH(QString, type);
    QFETCH(QString, kind);
    ZuliPlacesBlock block(QJsonObject{{QStringLiteral("type"), type}}, nullptr, nullptr);
    QCOMPARE(block.kind(), kind);
  }

  // Buttons need a label; a button without "url" is still there (and disabled).
  void buttonsBlockEntries() {
    // Neither entry counts: the first has no label, the second an empty one. An address alone does
    // not make a button.
    ZuliPlacesBlock none(obj(R"({"type":"buttons","items":[{"url":"https:\/\/a"},{"label":"","url":"https:\/\/b"}]})"),
                         nullptr, nullptr);
    QCOMPARE(none.buttons()->rowCount(), 0);
    // The 7 is not an object and is dropped, so three of the four elements remain, in their order.
    ZuliPlacesBlock some(obj(R"({"type":"buttons","items":[
        {"label":"Order","url":"https:\/\/a"},{"label":"Later"},{"label":" Skip ","url":"https:\/\/c","kind":"ghost"},7]})"),
                         nullptr, nullptr);
    const auto& e = some.buttons()->entries();
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[0].label, QStringLiteral("Order"));
    // An entry without "kind" is a primary button; "ghost" in the third entry makes it a secondary
    // one.
    QVERIFY(e[0].primary);
    QCOMPARE(e[1].url, QString());
    QCOMPARE(e[2].label, QStringLiteral(" Skip "));  // values inside "items" are not trimmed
    QVERIFY(!e[2].primary);
    // An object in place of the list gives no buttons; it is not read as a single entry.
    ZuliPlacesBlock notAList(obj(R"({"type":"buttons","items":{"label":"x"}})"), nullptr, nullptr);
    QCOMPARE(notAList.buttons()->rowCount(), 0);
  }

  void cardEntries() {
    // Unlike buttons, cards need no field at all: the empty object at the end is counted too,
    // which makes three.
    ZuliPlacesBlock cards(obj(R"({"type":"slider","items":[
        {"title":"Rice","img":"https:\/\/cdn.talvex.in/rice.png","text":"5 kg"},
        {"title":"Oil","img":"file:\/\/\/oil.png","icon":"🛢"},{}]})"),
                          nullptr, nullptr);
    const auto& e = cards.cards()->entries();
    QCOMPARE(e.size(), 3);
    QCOMPARE(e[0].img, QStringLiteral("https://cdn.talvex.in/rice.png"));
    // The same rule as for other pictures clears the file address, but the card stays and still
    // has its icon.
    QCOMPARE(e[1].img, QString());
    QCOMPARE(e[1].icon, QStringLiteral("🛢"));
    // The items go only to the list that fits the block's kind, so a slider leaves the buttons
    // empty.
    QCOMPARE(cards.buttons()->rowCount(), 0);
  }

  void blockTexts() {
    // The block adds the quotation marks and the dash itself, around the trimmed texts, so the
    // placement is written without them. Without a name the dash is left out as well, as the next
    // block shows.
    ZuliPlacesBlock quote(obj(R"({"type":"quote","text":" Sell more ","by":" Asha "})"), nullptr, nullptr);
    QCOMPARE(quote.quote(), QStringLiteral("“Sell more”"));
    QCOMPARE(quote.by(), QStringLiteral("— Asha"));
    ZuliPlacesBlock anonymous(obj(R"({"type":"quote","text":"x"})"), nullptr, nullptr);
    QCOMPARE(anonymous.by(), QString());
    ZuliPlacesBlock video(obj(R"({"type":"video","url":"https:\/\/v"})"), nullptr, nullptr);
    // With no text in the placement only the play sign is left as the label.
    QCOMPARE(video.videoLabel(), QStringLiteral("▶"));
    ZuliPlacesBlock image(obj(R"({"type":"image","src":"javascript:void 0"})"), nullptr, nullptr);
    // The block passes its picture through the same filter as the cards, so a refused address
    // reaches the page as an empty one.
    QCOMPARE(image.src(), QString());
  }
};

QTEST_MAIN(TestZuliPlaces)
#include "test_zuli_places.moc"
