// The suite registry: reading, refusing and applying registries, the stored copy,
// and the fetch against the HTTPS test backend.
#include "link/apps/zuli_app_links.h"
#include "link/zuli_rig.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

namespace {

// The key under which the test backend records requests and takes faults for the registry.
const QString kRegistry = QStringLiteral("/static/zuli-apps.json");
// Requests for this path show that the app's content was fetched along with the registry.
const QString kManifest = QStringLiteral("/static/app-content/business/manifest.json");

// A complete, acceptable app object. The refusal rows below spoil one field of it, so that this
// field is what they test.
QJsonObject app(const char* id, const char* section = "general") {
  return QJsonObject{{"id", id}, {"name", QStringLiteral("App ") + id}, {"scheme", QStringLiteral("zuli") + id},
                     {"package", QStringLiteral("com.zuli.") + id}, {"section", section}};
}

QString registry(QJsonArray apps) { return compact(QJsonObject{{"apps", apps}}); }

// Keeps the order of the list in use, so comparing with it checks order as well as members.
QStringList ids() {
  QStringList out;
  for (const ZuliApp& a : zuli_apps::appsInUse())
    out << a.id;
  return out;
}

}  // namespace

// Tests either hand a registry text to apply() or let refreshZuliRegistry() and
// ensureZuliRegistry() get one from the rig's backend and stored settings. The outcome shows in
// four places: zuliApps(), which is empty until a registry is applied, appsInUse(), which falls
// back to the built-in table, the version that signals a change, and the requests the backend
// counted. What is applied or remembered lasts for a run, so each test starts with a new rig.
class TestZuliRegistry : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() { rig = std::make_unique<ZuliRig>(); }
  void cleanup() { rig.reset(); }

  void builtInTableStandsInUntilARegistryIsApplied() {
    QCOMPARE(zuli_apps::builtInApps().size(), 21);
    QVERIFY(!zuli_apps::zuliApps());
    const auto self = zuli_apps::zuliAppById(QStringLiteral("business"));
    QVERIFY(self);
    QCOMPARE(self->name, QStringLiteral("TALVEX Business"));
    QCOMPARE(self->scheme, QStringLiteral("zulibusiness"));
    // Package and web folder do not follow from the id, unlike the scheme, so they must be read
    // from the row and not put together.
    QCOMPARE(self->package, QStringLiteral("com.zuli.tillora"));
    QCOMPARE(self->web, QStringLiteral("business-app"));
    QCOMPARE(self->section, QStringLiteral("business"));
    QSet<QString> seen;
    for (const ZuliApp& a : zuli_apps::builtInApps()) {
      // Ids must be unique; the message names the one that is repeated.
      QVERIFY2(!seen.contains(a.id), qPrintable(a.id));
      seen.insert(a.id);
      QCOMPARE(a.scheme, QStringLiteral("zuli") + a.id);
      // Built-in rows carry no build details and no translations; those come only with a registry.
      QVERIFY(!a.windows && !a.android && a.aboutT.isEmpty());
      QVERIFY(!a.emoji.isEmpty() && !a.about.isEmpty() && !a.web.isEmpty());
      // A section unknown to sectionOf would not come back unchanged, so a misspelt one in the
      // table shows up here.
      QCOMPARE(zuli_apps::sectionOf(a.id, a.section), a.section);
    }
    // Every section has apps of the built-in table.
    QCOMPARE(zuli_apps::zuliBySection(zuli_apps::builtInApps()).size(), 5);
  }

  void refusedRegistriesChangeNothing_data() {
    QTest::addColumn<QString>("text");
    // A single entry is not enough, whichever app it is: "200 too few apps" below has only
    // "credit", while "credit" with "chat" is accepted.
    QTest::newRow("only this app") << registry({app("business", "business")});
    QTest::newRow("no apps") << registry({});
    QTest::newRow("about_t a list") << registry({app("credit"), [] {
                                                   QJsonObject a = app("chat");
                                                   a.insert("about_t", QJsonArray{"x"});
                                                   return a;
                                                 }()});
    // The build number as bare text, where an object is expected.
    QTest::newRow("windows a text") << registry({app("credit"), [] {
                                                   QJsonObject a = app("chat");
                                                   a.insert("windows", "491600");
                                                   return a;
                                                 }()});
    // An object cannot stand in for a text, whereas a number can: readingOneAppObject takes 42 as
    // an id.
    QTest::newRow("name an object") << registry({app("credit"), [] {
                                                   QJsonObject a = app("chat");
                                                   a.insert("name", QJsonObject());
                                                   return a;
                                                 }()});
    QTest::newRow("no id") << registry({app("credit"), [] {
                                          QJsonObject a = app("chat");
                                          a.remove("id");
                                          return a;
                                        }()});
    // The two good apps would be enough by themselves, so it is the 5 that gets the registry
    // refused: a bad element is not skipped.
    QTest::newRow("an element not an object") << compact(QJsonObject{{"apps", QJsonArray{app("credit"), app("chat"), 5}}});
    QTest::newRow("apps an object") << compact(QJsonObject{{"apps", QJsonObject{{"a", app("chat")}}}});
    QTest::newRow("a list") << QStringLiteral("[1,2]");
    QTest::newRow("not JSON") << QStringLiteral("<html>");
  }
  void refusedRegistriesChangeNothing() {
    QFETCH(QString, text);
    // Compared again after the refusal: the version must not move, as its change would tell
    // listeners of a new list.
    const int version = zuli_registry::zuliRegistryVersion().value();
    QVERIFY(!zuli_registry::apply(text));
    QVERIFY(!zuli_apps::zuliApps());
    QCOMPARE(zuli_registry::zuliRegistryVersion().value(), version);
  }

  void aRegistryWithoutThisAppGetsTheBuiltInRowLast() {
    // The spy has to exist before apply(). One signal is expected for the whole step, the added
    // row included.
    QSignalSpy version(&zuli_registry::zuliRegistryVersion(), &zuli_registry::RegistryVersion::changed);
    QVERIFY(zuli_registry::apply(registry({app("credit", "business"), app("chat", "social")})));
    QCOMPARE(ids(), QStringList({"credit", "chat", "business"}));
    // The row added for this app is a full one from the built-in table, where it stands first.
    QCOMPARE(zuli_apps::appsInUse().last().about, zuli_apps::builtInApps().first().about);
    QCOMPARE(version.size(), 1);
    // An empty list never replaces the applied one.
    zuli_apps::setZuliApps({});
    QCOMPARE(zuli_apps::appsInUse().size(), 3);
  }

  void readingOneAppObject() {
    // Numbers where texts are expected, on purpose: 42, 7.5 and the 3 inside "about_t" are read as
    // "42", "7.5" and "3". "web", "emoji" and "section" are left out to show what stands in for
    // them.
    QJsonObject o{{"id", 42}, {"name", "Forty-two"}, {"scheme", "zuli42"}, {"package", 7.5},
                  {"about_t", QJsonObject{{"hi", "हिंदी"}, {"ta", 3}}},
                  {"windows", QJsonObject{{"build", 491600}, {"zip", "https://x.example/business-491600.zip"}}}};
    const auto a = ZuliApp::fromJson(o);
    QVERIFY(a);
    QCOMPARE(a->id, QStringLiteral("42"));
    QCOMPARE(a->package, QStringLiteral("7.5"));
    QCOMPARE(a->web, QStringLiteral("42"));  // no "web": the id
    QCOMPARE(a->emoji, QString());
    QCOMPARE(a->section, QStringLiteral("general"));
    QCOMPARE(a->aboutT.value("ta"), QStringLiteral("3"));
    // The "windows" object is kept as it came, to be read by key.
    QCOMPARE(a->windows->value("build").toInt(), 491600);
    QVERIFY(!a->android);
    // The address is the base, "/static/", the web folder and a closing slash; the folder here is
    // the id, as there was no "web".
    QCOMPARE(a->webUrl(QStringLiteral("https://b.example")), QStringLiteral("https://b.example/static/42/"));
  }

  void sectionsResolve_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("expected");
    // A known section in the registry wins, even over the one the built-in table has for the same
    // app.
    QTest::newRow("given") << "credit" << "vaastu" << "vaastu";
    // "astrology" is not a known section, so the built-in row of "astro" decides: "occult".
    QTest::newRow("unknown, built-in row") << "astro" << "astrology" << "occult";
    QTest::newRow("missing, built-in row") << "chat" << "" << "social";
    // Neither the given section nor a built-in row helps, which leaves "general".
    QTest::newRow("unknown app") << "nobody" << "misc" << "general";
  }
  void sectionsResolve() {
    QFETCH(QString, id);
    QFETCH(QString, section);
    QFETCH(QString, expected);
    QCOMPARE(zuli_apps::sectionOf(id, section), expected);
  }

  void webPageOfAnApp() {
    const auto self = zuli_apps::zuliAppById(QStringLiteral("business"));
    // Without an argument the base is the address of the backend in use.
    QCOMPARE(self->webUrl(), rig->backend.baseUrl() + QStringLiteral("/static/business-app/"));
  }

  void groupingBySection() {
    // The sections arrive as vaastu, general, vaastu, and this app's own row is added behind them.
    QVERIFY(zuli_registry::apply(registry({app("a", "vaastu"), app("b", "general"), app("c", "vaastu")})));
    const auto groups = zuli_apps::zuliBySection(zuli_apps::appsInUse());
    // Groups follow the fixed order of sections, not that of the registry, and a section without
    // apps gets none. "business" is there only through the added row.
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups[0].first.id, QStringLiteral("general"));
    QCOMPARE(groups[1].first.id, QStringLiteral("business"));
    QCOMPARE(groups[2].first.id, QStringLiteral("vaastu"));
    QCOMPARE(groups[2].second.size(), 2);
    // Inside a group the registry's order holds: "a", then "c".
    QCOMPARE(groups[2].second[1].id, QStringLiteral("c"));
  }

  void aFetchAppliesAndStoresTheRegistry() {
    QVERIFY(QCoro::waitFor(zuli_registry::refreshZuliRegistry()));
    // The served registry lists this app itself, so it keeps its place and no row is added at the
    // end.
    QCOMPARE(ids(), QStringList({"business", "credit", "chat", "astro", "vaastu"}));
    const auto sent = rig->backend.requests(kRegistry);
    QCOMPARE(sent.size(), 1);
    bool digits = false;
    // "t" must be a whole number; toLongLong reports through "digits" whether it was.
    sent[0].queryValue("t").toLongLong(&digits);
    QVERIFY(digits);
    QVERIFY(!sent[0].hasHeader("Cookie"));
    // The stored copy is the registry in compact form, the text a later run starts from.
    QCOMPARE(rig->prefs.value("zuli.registry").toString(), compact(rig->suite().value("registry").toObject()));
    QCOMPARE(zuli_apps::zuliAppById("astro")->web, QStringLiteral("astro"));
    QCOMPARE(zuli_apps::zuliAppById("credit")->aboutT.value("hi"), QStringLiteral("ग्राहकों का उधार खाता: बकाया, याद-दिहानी और भुगतान।"));
  }

  // Callers share one fetch per run, also while it is under way; a forced refresh fetches again.
  void oneFetchPerRunUnlessForced() {
    // Both tasks are started before either is awaited, so the second call comes while the first
    // fetch is under way. The third call below comes after it has ended.
    auto first = zuli_registry::refreshZuliRegistry();
    auto second = zuli_registry::refreshZuliRegistry();
    QVERIFY(QCoro::waitFor(std::move(first)));
    QVERIFY(QCoro::waitFor(std::move(second)));
    QVERIFY(QCoro::waitFor(zuli_registry::refreshZuliRegistry()));
    QCOMPARE(rig->backend.requests(kRegistry).size(), 1);
    QVERIFY(QCoro::waitFor(zuli_registry::refreshZuliRegistry(true)));
    QCOMPARE(rig->backend.requests(kRegistry).size(), 2);
  }

  void aFailedFetchChangesNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // A 304 counts as a failure too: it brings no registry to apply.
    QTest::newRow("304") << 304 << QByteArray();
    QTest::newRow("500") << 500 << QByteArray("{\"error\":\"down\"}");
    QTest::newRow("200 not UTF-8") << 200 << QByteArray("{\"apps\":[\xff]}");
    QTest::newRow("200 too few apps") << 200 << registry({app("credit")}).toUtf8();
    // Status 0 is this test's own mark for a backend that refuses connections.
    QTest::newRow("no answer") << 0 << QByteArray();
  }
  void aFailedFetchChangesNothing() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // A list unlike both the built-in table and the served registry, so that either of them taking
    // its place would be noticed.
    QVERIFY(zuli_registry::apply(registry({app("credit"), app("chat")})));
    if (status == 0)
      rig->backend.setRefuseConnections(true);
    else
      rig->backend.setFault(kRegistry, BackendFault::answer(BackendReply::raw(status, body, "application/json")));
    const int version = zuli_registry::zuliRegistryVersion().value();
    QVERIFY(!QCoro::waitFor(zuli_registry::refreshZuliRegistry()));
    QCOMPARE(ids(), QStringList({"credit", "chat", "business"}));
    QCOMPARE(zuli_registry::zuliRegistryVersion().value(), version);
    // This also shows that apply() alone stores nothing; the stored copy comes from a fetch that
    // succeeded.
    QVERIFY(!rig->prefs.contains("zuli.registry"));
    // The failure is remembered: no second request in this run unless forced.
    rig->backend.setRefuseConnections(false);
    // From here the backend would answer properly, so the next false can only be the remembered
    // result.
    rig->backend.clearFaults();
    QVERIFY(!QCoro::waitFor(zuli_registry::refreshZuliRegistry()));
    QVERIFY(QCoro::waitFor(zuli_registry::refreshZuliRegistry(true)));
  }

  void aFailedStoreIsAFailedFetch() {
    // The download itself works here; a registry that could not be stored still makes the refresh
    // report failure.
    rig->prefs.failWrites = true;
    QVERIFY(!QCoro::waitFor(zuli_registry::refreshZuliRegistry()));
  }

  // The stored copy is applied at once, then a fresh registry and the content are fetched.
  void theStoredCopyComesFirst() {
    rig->prefs.values.insert("zuli.registry", registry({app("credit"), app("chat")}));
    // The fetch never gets its answer, so the list checked below can only come from the stored
    // copy. It also shows that ensureZuliRegistry() does not wait for the fetch, or the next line
    // would hang.
    rig->backend.setFault(kRegistry, BackendFault::stall());
    QCoro::waitFor(zuli_registry::ensureZuliRegistry());
    QCOMPARE(ids(), QStringList({"credit", "chat", "business"}));
    // The requests go out in the background after the call has returned, hence the waiting
    // compare.
    QTRY_COMPARE(rig->backend.requests(kRegistry).size(), 1);
    QTRY_COMPARE(rig->backend.requests(kManifest).size(), 1);
    // Once per run.
    QCoro::waitFor(zuli_registry::ensureZuliRegistry());
    QCOMPARE(rig->backend.requests(kRegistry).size(), 1);
  }

  // The installed apps of a fresh run are those of the stored registry, not the built-in table.
  void installedAppsWaitForTheStoredCopy() {
    rig->prefs.values.insert("zuli.registry", registry({app("credit"), app("chat")}));
    rig->backend.setFault(kRegistry, BackendFault::stall());
    // Nothing is applied yet: asking for the installed apps has to load the stored copy by itself.
    QVERIFY(!zuli_apps::zuliApps());
    const QSet<QString> installed = QCoro::waitFor(zuli_link::installedZuliApps());
    // Three ids and not the 21 of the built-in table; "business" is the row added to the stored
    // two.
    QCOMPARE(installed, (QSet<QString>{"credit", "chat", "business"}));
  }

  void anUnreadableStoredCopyIsIgnored() {
    rig->prefs.values.insert("zuli.registry", QStringLiteral("{\"apps\": 3}"));
    QCoro::waitFor(zuli_registry::ensureZuliRegistry());
    // The stored text was refused and the fetch, which ensureZuliRegistry() does not wait for, has
    // not been applied yet.
    QVERIFY(!zuli_apps::zuliApps());
    QTRY_COMPARE(zuli_apps::appsInUse().size(), 5);  // the fetch still ran
  }

private:
  // Owns the backend and the settings of one test; replaced in init() and dropped in cleanup().
  std::unique_ptr<ZuliRig> rig;
};

// Nothing here draws, but the fetches and waiting compares need an event loop.
QTEST_GUILESS_MAIN(TestZuliRegistry)
#include "test_zuli_registry.moc"
