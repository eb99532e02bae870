// The placements and design requests against the HTTPS test backend: what they
// ask, that they carry no session, and that failures leave everything as it was.
#include "link/zuli_brand.h"
#include "link/zuli_http.h"
#include "link/zuli_name_plate.h"
#include "link/zuli_places.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "test_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTest>

namespace {

const QString kPlaces = QStringLiteral("/api/v1/apps/placements");
const QString kDesign = QStringLiteral("/api/v1/design");

// The suite link's client on the test backend, as the app sets it up.
struct Link {
  // `http` takes the address of `client` and the backend's address and certificates, so both must
  // be built before it. The member order below sees to that.
  Link() : http(&client, backend.baseUrl(), backend.caCertificates()) {
    // The current client is a plain pointer to a member of this struct. The destructor clears it
    // again, so it does not outlive the Link.
    zuli_http::setCurrent(&http);
    // A signed-in session elsewhere in the app must not leak into these requests.
    const QString token = backend.issueToken(QStringLiteral("ravi"));
    client.setCookieJar(new QNetworkCookieJar(&client));
    // The cookie names no domain, so the jar files it under the backend's host, where an ordinary
    // request would send it. Without it the check for a missing Cookie header would prove nothing.
    client.cookieJar()->setCookiesFromUrl({QNetworkCookie("zuli_session", token.toUtf8())}, QUrl(backend.baseUrl()));
  }
  ~Link() { zuli_http::setCurrent(nullptr); }

  // `places` refers to the backend's own data, but `value().toObject()` gives a copy of the lists.
  // The changed copy therefore has to be inserted again. Lists of other languages stay as they
  // were.
  void listFor(const QString& lang, const QJsonArray& items) {
    QJsonObject& places = backend.data(QStringLiteral("places"));
    QJsonObject lists = places.value(QStringLiteral("lists")).toObject();
    lists.insert(lang, items);
    places.insert(QStringLiteral("lists"), lists);
  }
  QJsonArray everyBlock() { return backend.data(QStringLiteral("places")).value(QStringLiteral("every_block")).toArray(); }

  // The check for an empty list comes first, as the loop would pass if nothing had been asked. A
  // failing QVERIFY here returns from this helper alone: the test is marked failed, but its
  // remaining lines still run.
  void noCredentials(const QString& path) {
    const auto asked = backend.requests(path);
    QVERIFY(!asked.isEmpty());
    for (const BackendRequest& r : asked) {
      QVERIFY(!r.hasHeader("Cookie"));
      QVERIFY(!r.hasHeader("Authorization"));
    }
  }

  // Members are built in this order and destroyed in reverse, so `http` goes before the client and
  // the backend it was made from.
  TestBackend backend;
  QNetworkAccessManager client;
  ZuliHttp http;
  FakePlatform device;
};

}  // namespace

// Every test, and every data row, makes its own Link, so faults, recorded requests and stored
// preferences do not carry over from one to the next.
class TestZuliPlacesBackend : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { test_support::registerQml(); }

  void placementsOfTheStoredLanguage() {
    Link link;
    // Stored before `start()`, since the request is expected to carry this language as its `lang`.
    link.device.prefs.values.insert(QStringLiteral("app_lang"), QStringLiteral("hi"));
    link.listFor(QStringLiteral("hi"), link.everyBlock());
    ZuliPlaces places(&link.device.prefs, &link.device.clock, zuli_places::suiteGet());
    places.start();
    // Once the items are in, the request has surely been recorded, so `first()` below has
    // something to return.
    QTRY_COMPARE(places.items().size(), link.everyBlock().size());
    const BackendRequest r = link.backend.requests(kPlaces).first();
    QCOMPARE(r.queryValue(QStringLiteral("app")), QStringLiteral("business"));
    QCOMPARE(r.queryValue(QStringLiteral("lang")), QStringLiteral("hi"));
    link.noCredentials(kPlaces);
    // Pictures of the backend's own come with its address.
    QCOMPARE(places.items().at(1).value(QStringLiteral("src")).toString(),
             link.backend.baseUrl() + QStringLiteral("/static/places/placement.png"));
    // Waited for separately, because the stored copy may be written after the items are already
    // showing.
    QTRY_VERIFY(link.device.prefs.values.contains(QStringLiteral("zuli.places.hi")));
    QCOMPARE(QJsonDocument::fromJson(link.device.prefs.values.value("zuli.places.hi").toString().toUtf8()).array().size(),
             link.everyBlock().size());
  }

  // The numbers pick the case in the switch of the test below; 3 is handled by its default branch.
  void failuresKeepTheStoredList_data() {
    QTest::addColumn<int>("fault");
    QTest::newRow("server error") << 0;
    QTest::newRow("ok false") << 1;
    QTest::newRow("no answer in time") << 2;
    QTest::newRow("connection refused") << 3;
  }
  void failuresKeepTheStoredList() {
    QFETCH(int, fault);
    Link link;
    // The backend holds a full list for "en", so an empty result below comes from the fault and
    // not from having nothing to offer.
    link.listFor(QStringLiteral("en"), link.everyBlock());
    const QString stored = QStringLiteral(R"([{"id":"kept","pos":"top"}])");
    // (Refreshed directly: the stored list stays as it was.)
    link.device.prefs.values.insert(QStringLiteral("zuli.places.en"), stored);
    switch (fault) {
    case 0: link.backend.setFault(kPlaces, BackendFault::answer(BackendReply::error(503, QStringLiteral("Busy")))); break;
    case 1:
      // The answer has status 200 and real items, so "ok" false is the one sign that it must be
      // refused.
      link.backend.setFault(kPlaces, BackendFault::answer(200, QJsonObject{{QStringLiteral("ok"), false},
                                                                           {QStringLiteral("items"), link.everyBlock()}}));
      break;
    case 2:
      link.backend.setFault(kPlaces, BackendFault::stall());
      // A stalled request ends only at its time limit; the lower cap keeps the test short.
      link.http.setLimitCap(300);
      break;
    default: link.backend.setRefuseConnections(true); break;
    }
    ZuliPlaces places(&link.device.prefs, &link.device.clock, zuli_places::suiteGet());
    // Blocks until the refresh has finished, so the checks below see its final state and need no
    // polling.
    QCoro::waitFor(places.refresh(QStringLiteral("en")));
    QVERIFY(places.items().isEmpty());
    QCOMPARE(link.device.prefs.values.value("zuli.places.en").toString(), stored);
    // Comparing the text would miss a rewrite of the same value, so the writes are counted too.
    // The entry put straight into `values` above does not count as one.
    QCOMPARE(link.device.prefs.writes, 0);
  }

  void designOfTheStore_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("plate");
    QTest::addColumn<QString>("name");
    QTest::newRow("a plate") << "s12" << true << "Asha Kirana Store";
    QTest::newRow("the plate switched off") << "mg-road" << false << "Asha Kirana Store";
    // This name differs from the one handed to `look()` below, so it can only come from the design
    // itself.
    QTest::newRow("its own text, no plate") << "plain-text" << false << "ASHA KIRANA";
  }
  void designOfTheStore() {
    QFETCH(QString, store);
    QFETCH(bool, plate);
    QFETCH(QString, name);
    Link link;
    ZuliBrand brand(&link.device.prefs, zuli_places::suiteGet());
    brand.load(store);
    QTRY_VERIFY(brand.design().has_value());
    // Checked without waiting: by the time the design can be seen, the refresh must already be
    // marked as over.
    QVERIFY(!brand.refreshing());
    QCOMPARE(link.backend.requests(kDesign).first().queryValue(QStringLiteral("store")), store);
    link.noCredentials(kDesign);
    const auto look = zuli_name_plate::look(brand.design(), 0.8, QStringLiteral("Asha Kirana Store"));
    // The column says whether a plate is drawn, the opposite of `plain`.
    QCOMPARE(!look.plain, plate);
    QCOMPARE(look.name, name);
    QTRY_VERIFY(link.device.prefs.values.contains(ZuliBrand::key(store)));
  }

  // "ok" false, an unknown store and no answer change neither the design nor its stored entry.
  void aRefusedDesignChangesNothing_data() {
    QTest::addColumn<QString>("store");
    QTest::addColumn<bool>("stall");
    QTest::newRow("ok false") << "paused" << false;
    QTest::newRow("unknown store") << "nowhere" << false;
    // Store "s12" gets a good design in the test above, so here the stall alone makes the request
    // fail.
    QTest::newRow("no answer in time") << "s12" << true;
  }
  void aRefusedDesignChangesNothing() {
    QFETCH(QString, store);
    QFETCH(bool, stall);
    Link link;
    if (stall) {
      link.backend.setFault(kDesign, BackendFault::stall());
      link.http.setLimitCap(300);
    }
    const QString stored = QStringLiteral(R"({"ok":true,"text":"stored"})");
    // Stored before `load()`, so that there is a design to keep when the request fails.
    link.device.prefs.values.insert(ZuliBrand::key(store), stored);
    ZuliBrand brand(&link.device.prefs, zuli_places::suiteGet());
    brand.load(store);
    QTRY_VERIFY(!brand.refreshing());
    // `!refreshing()` would also hold if nothing had been sent. One recorded request shows that
    // the backend was really asked, and asked once.
    QCOMPARE(link.backend.requests(kDesign).size(), 1);
    QCOMPARE(brand.design()->value(QStringLiteral("text")).toString(), QStringLiteral("stored"));
    QCOMPARE(link.device.prefs.values.value(ZuliBrand::key(store)).toString(), stored);
  }
};

QTEST_MAIN(TestZuliPlacesBackend)
#include "test_zuli_places_backend.moc"
