// Catalog::refresh against the test backend: success, failures that keep the
// old list, and answers that arrive too late to be used.
#include "api/api.h"
#include "data/catalog.h"
#include "support/fake_platform.h"
#include "test_backend.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Faults are set and requests counted under this path, so it must be the one that refresh asks
// for.
const QString kPath = QStringLiteral("/api/v1/store/catalog");

// QCoro 0.8's waitFor() never returns when the task throws: the outcome is caught inside.
QCoro::Task<QString> outcomeOf(QCoro::Task<> task) {
  // Stays empty when the task ends without an exception, which is how the tests recognise success.
  QString caught;
  try {
    co_await std::move(task);
  } catch (const ApiException& e) {
    caught = QString::fromLatin1("api:") + QString::number(e.status);
  } catch (const CatalogFormatError&) {
    caught = QString::fromLatin1("format");
  } catch (const NoAnswer&) {
    caught = QString::fromLatin1("offline");
  }
  co_return caught;
}

// Runs the event loop until the task has ended and gives its outcome as text. An exception of a
// type not caught in outcomeOf would still escape into waitFor.
QString settle(QCoro::Task<> task) {
  return QCoro::waitFor(outcomeOf(std::move(task)));
}

// Reads the stored text directly, without going through Catalog. A missing key gives an empty
// string.
QString cacheOf(const MemoryPreferences& prefs) {
  return prefs.values.value(Catalog::kCacheKey).toString();
}

}  // namespace

class TestCatalogRefresh : public QObject {
  Q_OBJECT

  std::unique_ptr<TestBackend> backend;
  // Declared after backend so that it is destroyed first, the same order as in cleanup.
  std::unique_ptr<Api> api;

  void signIn(const QString& username) { api->setToken(backend->issueToken(username)); }

  // A catalogue of scope "ravi@s12" holding one product, as loaded from the device.
  void seed(MemoryPreferences& prefs, Catalog& catalog) {
    // The scope in this text must equal the one passed to load below, as changes to either would
    // leave the catalogue without the old product.
    prefs.values.insert(Catalog::kCacheKey,
                        QStringLiteral(R"({"scope":"ravi@s12","at":"2026-01-02T09:00:00","products":[{"id":1,"name":"Old"}]})"));
    QCoro::waitFor(catalog.load(QStringLiteral("ravi@s12")));
    // A failed QCOMPARE returns from this helper only; the calling test is marked as failed but
    // runs on.
    QCOMPARE(catalog.count(), 1);
  }

private slots:
  // Runs before every test function and every data row, so tokens, faults and refused connections
  // do not carry over to the next.
  void init() {
    backend = std::make_unique<TestBackend>();
    registerAllBackendRoutes(*backend);
    api = std::make_unique<Api>(backend->baseUrl(), backend->caCertificates());
    api->setStallTimeout(3000);
  }
  void cleanup() {
    api.reset();
    backend.reset();
  }

  void refreshReplacesAndSaves() {
    signIn(QStringLiteral("ravi"));
    MemoryPreferences prefs;
    Catalog catalog(&prefs);
    seed(prefs, catalog);
    QList<bool> loadingSeen;
    // Records the loading state at each signal. The checks on the first and last entries need one
    // signal while loading and another after it has ended.
    connect(&catalog, &Catalog::changed, this, [&] { loadingSeen.append(catalog.loading()); });
    // The second of slack lets the time stamp lose its milliseconds and still pass.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);

    QCOMPARE(settle(catalog.refresh(api.get())), QString());

    QVERIFY(!catalog.loading());
    QCOMPARE(loadingSeen.first(), true);
    QCOMPARE(loadingSeen.last(), false);
    QCOMPARE(catalog.scope(), QStringLiteral("ravi@s12"));
    // The expected list comes from the backend's own data for store s12, so most checks follow the
    // fixture when it changes.
    const QJsonArray fixture = backend->data(QStringLiteral("catalog"))
                                   .value(QStringLiteral("stores")).toObject().value(QStringLiteral("s12")).toArray();
    QCOMPARE(catalog.count(), fixture.size());
    QCOMPARE(catalog.products().first().json(), fixture.first().toObject());  // kept exactly as received
    QVERIFY(catalog.at() && *catalog.at() >= before);
    QCOMPARE(catalog.byCode(QStringLiteral("8901058851427"))->name(), QStringLiteral("Tata Tea Gold 500g"));
    QCOMPARE(catalog.byCode(QStringLiteral("LOOSE-MOONG"))->json().value(QStringLiteral("unit")).toString(), QStringLiteral("kg"));
    QCOMPARE(catalog.search(QStringLiteral("atta 5kg")).first().id(), 105);
    QCOMPARE(catalog.search(QStringLiteral("सोन")).first().id(), 134);

    // The cache holds the same catalogue for this scope, keys in their fixed order.
    const QString cache = cacheOf(prefs);
    QVERIFY(cache.startsWith(QStringLiteral(R"({"scope":"ravi@s12","at":")")));
    QVERIFY(cache.indexOf(QStringLiteral(R"(","products":[{)")) > 0);
    // A second catalogue on the same preferences shows what was stored, not what the first still
    // holds in memory.
    Catalog again(&prefs);
    QCoro::waitFor(again.load(QStringLiteral("ravi@s12")));
    QCOMPARE(again.count(), fixture.size());
    QCOMPARE(again.products().last().json(), fixture.last().toObject());
    QCOMPARE(again.at()->toString(Qt::ISODateWithMs), catalog.at()->toString(Qt::ISODateWithMs));
  }

  // The same request gives another store's list for another token: product 501 is there and 101 is
  // not.
  void storeOfTheCaller() {
    signIn(QStringLiteral("meena"));
    MemoryPreferences prefs;
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(QStringLiteral("meena@mg-road")));
    QCOMPARE(settle(catalog.refresh(api.get())), QString());
    QVERIFY(catalog.byId(501));
    QVERIFY(!catalog.byId(101));
  }

  void failuresKeepTheList_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<int>("fault");  // 0 none, 1 answer 500, 2 no products, 3 products not objects, 4 refuse
    QTest::addColumn<QString>("kind");
    QTest::newRow("no right") << "sunil" << 0 << "api:403";
    // With no user the test skips signIn and the request carries no token, hence 401. The row
    // above has a valid token but lacks the right, hence 403.
    QTest::newRow("signed out") << "" << 0 << "api:401";
    QTest::newRow("server error") << "ravi" << 1 << "api:500";
    QTest::newRow("answer without products") << "ravi" << 2 << "format";
    QTest::newRow("products not objects") << "ravi" << 3 << "format";
    QTest::newRow("no connection") << "ravi" << 4 << "offline";
  }
  void failuresKeepTheList() {
    QFETCH(QString, user);
    QFETCH(int, fault);
    QFETCH(QString, kind);
    if (!user.isEmpty())
      signIn(user);
    if (fault == 1)
      backend->setFault(kPath, BackendFault::answer(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("Database busy")}}));
    // The status is 200 here and for fault 3, so only a check of the body can refuse these
    // answers. They must end as "format", not as an api error.
    if (fault == 2)
      backend->setFault(kPath, BackendFault::answer(200, QJsonObject{{QStringLiteral("items"), QJsonArray()}}));
    if (fault == 3)
      backend->setFault(kPath, BackendFault::answer(200, QJsonObject{{QStringLiteral("products"), QJsonArray{1, 2}}}));
    if (fault == 4)
      backend->setRefuseConnections(true);
    MemoryPreferences prefs;
    Catalog catalog(&prefs);
    // Works even with connections refused, since load is given only a scope and reads from the
    // preferences.
    seed(prefs, catalog);
    const QString cache = cacheOf(prefs);
    // Counted after seeding, so that only writes made by the refresh can change it.
    const int writes = prefs.writes;

    QCOMPARE(settle(catalog.refresh(api.get())), kind);
    QVERIFY(!catalog.loading());
    QCOMPARE(catalog.count(), 1);
    QCOMPARE(catalog.byId(1)->name(), QStringLiteral("Old"));
    // The time stays that of the old list, so a failed refresh does not make it look fresh.
    QCOMPARE(catalog.at()->date(), QDate(2026, 1, 2));
    // The count also catches a rewrite with identical text, which comparing the cache alone would
    // miss.
    QCOMPARE(prefs.writes, writes);
    QCOMPARE(cacheOf(prefs), cache);
  }

  // The answer for one user arrives after another user's catalogue was loaded:
  // it is dropped and never written into the other user's cache.
  void lateAnswerAfterScopeChangeIsDropped() {
    signIn(QStringLiteral("ravi"));
    MemoryPreferences prefs;
    Catalog catalog(&prefs);
    seed(prefs, catalog);
    // A QCoro task starts running when it is called, so loading is already true on the next line,
    // before anything waits for the answer.
    auto running = catalog.refresh(api.get());
    QVERIFY(catalog.loading());
    QCoro::waitFor(catalog.load(QStringLiteral("meena@mg-road")));
    // This single product marks the second user's list. Had the late answer been applied, the
    // count and name below would differ.
    catalog.upsert(Product(QJsonObject{{QStringLiteral("id"), 501}, {QStringLiteral("name"), QStringLiteral("Nandini Milk")}}));
    const int writes = prefs.writes;

    QCOMPARE(settle(std::move(running)), QString());

    // Proves that the request did reach the backend, so the answer was dropped and not simply
    // never asked for.
    QCOMPARE(backend->requests(kPath).size(), 1);
    QVERIFY(!catalog.loading());
    QCOMPARE(catalog.scope(), QStringLiteral("meena@mg-road"));
    QCOMPARE(catalog.count(), 1);
    QCOMPARE(catalog.byId(501)->name(), QStringLiteral("Nandini Milk"));
    QCOMPARE(prefs.writes, writes);
    QVERIFY(cacheOf(prefs).startsWith(QStringLiteral(R"({"scope":"ravi@s12")")));
  }

  // Two refreshes at once: loading lasts until both have ended.
  void overlappingRefreshes() {
    signIn(QStringLiteral("ravi"));
    MemoryPreferences prefs;
    Catalog catalog(&prefs);
    seed(prefs, catalog);
    // The last argument limits the fault to one answer, so one refresh fails and the other
    // succeeds.
    backend->setFault(kPath, BackendFault::answer(500, QJsonObject{{QStringLiteral("error"), QStringLiteral("busy")}}), 1);
    auto first = catalog.refresh(api.get());
    auto second = catalog.refresh(api.get());
    QString outcomes = settle(std::move(first));
    // The second may already have ended while the first was awaited, so loading is checked only if
    // it is still running.
    if (!second.isReady())
      QVERIFY(catalog.loading());
    // Joining the outcomes makes the order irrelevant: a success adds nothing, so either order
    // gives "api:500".
    outcomes += settle(std::move(second));
    QCOMPARE(outcomes, QStringLiteral("api:500"));  // one of them met the fault
    QVERIFY(!catalog.loading());
    // The seed held one product, so a larger count shows that the successful answer was kept,
    // whichever refresh failed.
    QVERIFY(catalog.count() > 1);
  }
};

QTEST_GUILESS_MAIN(TestCatalogRefresh)
#include "test_catalog_refresh.moc"
