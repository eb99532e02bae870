// The suite link's hook-up: the profile values this app knows, the start-up link
// and the tab it may ask for, and the push start that does nothing.
#include "api/api.h"
#include "data/session.h"
#include "link/apps/zuli_apps_page.h"
#include "link/brand/zuli_brand.h"
#include "link/zuli_http.h"
#include "link/zuli_hookup.h"
#include "link/zuli_open_tab.h"
#include "link/places/zuli_places.h"
#include "support/fake_platform.h"
#include "test_backend.h"

#include <QTest>

class TestZuliHookup : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cleanup() { zuli_hookup::zuliOpenTab().set(std::nullopt); }

  // Read anew at every call: signing in and out changes what it gives.
  void profileValuesFollowTheSession() {
    QVERIFY(zuli_apps_page::zuliProfileOf().isEmpty());  // before the hook-up
    TestBackend backend;
    Api api(backend.baseUrl(), backend.caCertificates());
    MemoryPreferences prefs;
    MemoryCredentialStore credentials;
    Session session(&api, &prefs, &credentials);
    QCoro::waitFor(session.init());
    zuli_hookup::hookUpZuli(&session);
    QVERIFY(zuli_apps_page::zuliProfileOf().isEmpty());  // nobody signed in: no business name
    QVERIFY(QCoro::waitFor(session.login(QStringLiteral("asha"), QStringLiteral("asha@123"))).ok);
    QCOMPARE(zuli_apps_page::zuliProfileOf(), (QMap<QString, QString>{{"business", "Asha Kirana Store"}}));
    QCoro::waitFor(session.logout());
    QVERIFY(zuli_apps_page::zuliProfileOf().isEmpty());
  }

  // At start-up the placements and the name-plate design are fetched over the suite
  // client: from the backend's origin, never with the signed-in user's session.
  void placementsAndDesignComeOverTheSuiteClient() {
    TestBackend backend;
    auto* api = new Api(backend.baseUrl(), backend.caCertificates());
    MemoryPreferences prefs;
    MemoryCredentialStore credentials;
    FakeClock clock;
    Session session(api, &prefs, &credentials);
    QCoro::waitFor(session.init());
    QVERIFY(QCoro::waitFor(session.login(QStringLiteral("asha"), QStringLiteral("asha@123"))).ok);

    QJsonObject& placesData = backend.data(QStringLiteral("places"));
    QJsonObject lists = placesData.value(QStringLiteral("lists")).toObject();
    lists.insert(QStringLiteral("en"), placesData.value(QStringLiteral("every_block")));
    placesData.insert(QStringLiteral("lists"), lists);

    zuli_hookup::setUp(api, &prefs, &clock);
    ZuliPlaces* places = ZuliPlaces::instance();
    ZuliBrand* brand = ZuliBrand::instance();
    QVERIFY(places && brand && zuli_http::current());
    QCoro::waitFor(places->refresh(QStringLiteral("en")));
    QVERIFY(!places->items().isEmpty());
    brand->load(QStringLiteral("s12"));
    QTRY_VERIFY_WITH_TIMEOUT(!brand->refreshing(), 30000);
    QVERIFY(brand->design().has_value());

    const QList<BackendRequest> asked =
        backend.requests(QStringLiteral("/api/v1/apps/placements")) + backend.requests(QStringLiteral("/api/v1/design"));
    QCOMPARE(asked.size(), 2);
    for (const BackendRequest& r : asked) {
      QVERIFY(!r.hasHeader("cookie"));
      QVERIFY(!r.hasHeader("authorization"));
    }
    // The helpers go with the client they were made over.
    delete api;
    QVERIFY(!ZuliPlaces::instance() && !ZuliBrand::instance() && !zuli_http::current());
  }

  void theStartUpLinkIsEmpty() {
    const ZuliLinkIn link = QCoro::waitFor(zuli_link::initialZuliLink());
    QVERIFY(link.isEmpty());
    const ZuliLinkIn withTab{QStringLiteral("till"), {}};
    const ZuliLinkIn withValues{QString(), {{"k", "v"}}};
    QVERIFY(!withTab.isEmpty());
    QVERIFY(!withValues.isEmpty());
  }

  void aLinkAsksForOneOfFiveTabs_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("asked");
    for (const char* tab : {"till", "today", "bills", "stock", "me"})
      QTest::newRow(tab) << tab << true;
    QTest::newRow("insights") << "insights" << false;
    QTest::newRow("unknown") << "orders" << false;
    QTest::newRow("upper case") << "Till" << false;
  }
  void aLinkAsksForOneOfFiveTabs() {
    QFETCH(QString, tab);
    QFETCH(bool, asked);
    zuli_hookup::handleLink(ZuliLinkIn{tab, {{"from", "chat"}}});
    QCOMPARE(zuli_hookup::zuliOpenTab().value(), asked ? std::optional<QString>(tab) : std::nullopt);
  }

  void pushStartsWithNothing() {
    QCOMPARE(QCoro::waitFor(ZuliPush::start()), std::optional<QString>());
    QVERIFY(!zuli_hookup::zuliOpenTab().value());
  }
};

QTEST_GUILESS_MAIN(TestZuliHookup)
#include "test_zuli_hookup.moc"
