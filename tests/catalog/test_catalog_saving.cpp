// How the catalogue cache is saved: off the UI thread from a snapshot, saves in
// quick succession coalesced with the last state winning, each product a sale
// changed kept as a row beside the cache rather than rewriting it, and a waiting
// save written before the app ends.
#include "data/catalog.h"
#include "platform/app_end.h"
#include "platform/sqlite_preferences.h"
#include "support/fake_platform.h"
#include "tillora_app_abi.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>

namespace {

const QString kScope = QStringLiteral("asha@s12");

QJsonObject item(int id, int stock, const QString& name = {}) {
  return QJsonObject{{QStringLiteral("id"), id},
                     {QStringLiteral("name"), name.isEmpty() ? QStringLiteral("Item %1").arg(id) : name},
                     {QStringLiteral("barcode"), QStringLiteral("89010%1").arg(id, 8, 10, QLatin1Char('0'))},
                     {QStringLiteral("stock"), stock}};
}

QString cacheOf(int products, const QString& scope = kScope, int nameLength = 0) {
  QJsonArray list;
  for (int i = 1; i <= products; ++i)
    list.append(item(i, 100, nameLength ? QString(nameLength, QLatin1Char('n')) + QString::number(i) : QString()));
  return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("scope"), scope},
                                                     {QStringLiteral("at"), QJsonValue::Null},
                                                     {QStringLiteral("products"), list}})
                               .toJson(QJsonDocument::Compact));
}

double stockIn(Preferences& prefs, const QString& scope, qint64 id) {
  Catalog again(&prefs);
  QCoro::waitFor(again.load(scope));
  const auto p = again.byId(id);
  return p ? p->stock() : -1;
}

QMap<qint64, double> sold(qint64 id, double qty) {
  QMap<qint64, double> m;
  m.insert(id, qty);
  return m;
}

// The child: sells once and ends the app at once, before the save's wait is over.
// The child: sells, and the window closes at once. The engine runs the app's closing work
// then; after it the process ends with nothing else run, so the sale is on disk or lost.
int runSellAndClose(const QString& path) {
  static void (*closing)(void*) = nullptr;
  static void* closingData = nullptr;
  TlAppContext engine{};
  engine.abi_version = TL_APP_ABI_VERSION;
  engine.set_closing = [](void*, void (*work)(void*), void* data) {
    closing = work;
    closingData = data;
  };
  app_end::attach(&engine);
  SqlitePreferences prefs(path);
  Catalog catalog(&prefs);
  QCoro::waitFor(catalog.load(kScope));
  catalog.applySold(sold(2, 7));
  if (!closing)
    return 1;
  closing(closingData);
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

class TestCatalogSaving : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Sales in quick succession are one save, of the last state; the sale itself writes nothing.
  void salesAreCoalesced() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cacheOf(50));
    const QString cache = prefs.values.value(Catalog::kCacheKey).toString();
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(kScope));
    QSignalSpy saved(&catalog, &Catalog::saved);
    for (int i = 0; i < 5; ++i) {
      catalog.applySold(sold(3, 1));
      QCOMPARE(prefs.writes, 0);
    }
    QVERIFY(saved.wait(10000));
    QCOMPARE(prefs.writes, 1);
    QCOMPARE(saved.first().first().toBool(), false);  // the changes beside the cache, not the whole cache
    QCOMPARE(prefs.values.value(Catalog::kCacheKey).toString(), cache);
    QCOMPARE(stockIn(prefs, kScope, 3), 95.0);
    QCoro::waitFor(catalog.flush());
    QCOMPARE(prefs.writes, 1);

    // Writing the whole cache takes the changes into it and ends them.
    QCoro::waitFor(catalog.save());
    QVERIFY(!prefs.values.contains(Catalog::kChangesKey));
    QVERIFY(prefs.values.value(Catalog::kCacheKey).toString().contains(QStringLiteral("\"stock\":95")));
    QCOMPARE(stockIn(prefs, kScope, 3), 95.0);
  }

  // The snapshot is taken when the save begins; later changes are saved after it.
  void saveWritesItsSnapshot() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cacheOf(20));
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(kScope));
    auto whole = catalog.save();
    catalog.applySold(sold(4, 30));
    catalog.upsert(Product(item(99, 5)));
    QCoro::waitFor(std::move(whole));
    const QJsonObject written = QJsonDocument::fromJson(prefs.values.value(Catalog::kCacheKey).toString().toUtf8()).object();
    QCOMPARE(written.value(QStringLiteral("products")).toArray().size(), 20);
    QCOMPARE(written.value(QStringLiteral("products")).toArray().at(3).toObject().value(QStringLiteral("stock")).toInt(), 100);
    QCoro::waitFor(catalog.flush());
    QCOMPARE(stockIn(prefs, kScope, 4), 70.0);
    // The upsert is stored with that later save.
    Catalog again(&prefs);
    QCoro::waitFor(again.load(kScope));
    QCOMPARE(again.count(), 21);
    QCOMPARE(again.byCode(QStringLiteral("8901000000099"))->id(), 99);
  }

  // Each changed product is a row of its own: a sale of many products never
  // rewrites the cache, a product changed again replaces its row, and rows
  // follow the list's order when read back (an added product stays last).
  void changedProductsAreRowsOfTheirOwn() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cacheOf(600, kScope, 600));
    const QString cache = prefs.values.value(Catalog::kCacheKey).toString();
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(kScope));
    QSignalSpy saved(&catalog, &Catalog::saved);
    QMap<qint64, double> many;
    for (int id = 1; id <= 600; ++id)
      many.insert(id, 1);
    catalog.applySold(many);
    QVERIFY(saved.wait(10000));
    QCOMPARE(saved.first().first().toBool(), false);
    QCOMPARE(prefs.values.value(Catalog::kCacheKey).toString(), cache);
    const auto rows = [&prefs] {
      int n = 0;
      for (const QString& key : prefs.keys())
        n += key.startsWith(Catalog::kChangedRowPrefix) ? 1 : 0;
      return n;
    };
    QCOMPARE(rows(), 600);
    QCOMPARE(stockIn(prefs, kScope, 600), 99.0);

    catalog.upsert(Product(item(700, 4, QStringLiteral("Added later"))));
    catalog.applySold(sold(600, 2));
    QCoro::waitFor(catalog.flush());
    QCOMPARE(rows(), 601);
    QCOMPARE(prefs.values.value(Catalog::kCacheKey).toString(), cache);
    Catalog again(&prefs);
    QCoro::waitFor(again.load(kScope));
    QCOMPARE(again.count(), 601);
    QCOMPARE(again.product(600).id(), 700);
    QCOMPARE(again.byId(600)->stock(), 97.0);
    QCOMPARE(again.byId(1)->stock(), 99.0);

    // Writing the whole cache takes the rows into it and ends them.
    QCoro::waitFor(catalog.save());
    QCOMPARE(rows(), 0);
    QCOMPARE(stockIn(prefs, kScope, 600), 97.0);
  }

  // What the version before stored beside the cache (one text of changed
  // products, applied by id) is still read; rows written since win over it.
  void changesOfTheVersionBeforeAreRead() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cacheOf(10));
    prefs.values.insert(Catalog::kChangesKey,
                        QString::fromUtf8(R"({"scope":")" + kScope.toUtf8() +
                                          R"(","products":[{"id":3,"name":"Item 3","stock":40},{"id":4,"name":"Item 4","stock":41},)"
                                          R"({"id":77,"name":"Added","stock":5}]})"));
    QCOMPARE(stockIn(prefs, kScope, 3), 40.0);
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(kScope));
    QCOMPARE(catalog.count(), 11);
    catalog.applySold(sold(3, 1));
    catalog.applySold(sold(77, 1));
    QCoro::waitFor(catalog.flush());
    QVERIFY(prefs.values.contains(Catalog::kChangesKey));
    QCOMPARE(stockIn(prefs, kScope, 3), 39.0);
    QCOMPARE(stockIn(prefs, kScope, 4), 41.0);
    QCOMPARE(stockIn(prefs, kScope, 77), 4.0);
    QCoro::waitFor(catalog.save());
    QVERIFY(!prefs.values.contains(Catalog::kChangesKey));
    QCOMPARE(stockIn(prefs, kScope, 77), 4.0);
    QCOMPARE(stockIn(prefs, kScope, 4), 41.0);
  }

  // A sale just before the user changes is saved for that user's list.
  void pendingSaveBelongsToItsScope() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cacheOf(10));
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(kScope));
    catalog.applySold(sold(5, 2));
    QCoro::waitFor(catalog.load(QStringLiteral("meena@mg-road")));
    QCOMPARE(catalog.count(), 0);
    QCoro::waitFor(catalog.flush());
    QCOMPARE(stockIn(prefs, kScope, 5), 98.0);
    // The other user's first sale writes a whole cache of that user's list.
    catalog.upsert(Product(item(1, 3)));
    catalog.applySold(sold(1, 1));
    QCoro::waitFor(catalog.flush());
    QCOMPARE(stockIn(prefs, QStringLiteral("meena@mg-road"), 1), 2.0);
    QVERIFY(!prefs.values.contains(Catalog::kChangesKey));
  }

  // Changes of another list beside the cache (in one text or as rows) are not taken into it.
  void changesOfAnotherScopeAreIgnored() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cacheOf(10));
    prefs.values.insert(Catalog::kChangesKey,
                        QStringLiteral(R"({"scope":"meena@mg-road","products":[{"id":3,"stock":1}]})"));
    prefs.values.insert(Catalog::kChangedRowPrefix + QStringLiteral("0000000003"),
                        QStringLiteral(R"({"scope":"meena@mg-road","products":[{"id":4,"stock":1}]})"));
    QCOMPARE(stockIn(prefs, kScope, 3), 100.0);
    QCOMPARE(stockIn(prefs, kScope, 4), 100.0);
  }

  // On the real store: a sale waiting to be saved when the window closes is written by the closing work.
  void waitingSaveIsWrittenAtExit() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.sqlite"));
    {
      SqlitePreferences prefs(path);
      QVERIFY(QCoro::waitFor(prefs.set(Catalog::kCacheKey, cacheOf(2000))));
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--sell-and-close"), path});
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    SqlitePreferences prefs(path);
    QCOMPARE(stockIn(prefs, kScope, 2), 93.0);
  }
};

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 3 && args.at(1) == QLatin1String("--sell-and-close"))
    return runSellAndClose(args.at(2));
  TestCatalogSaving t;
  return QTest::qExec(&t, argc, argv);
}

#include "test_catalog_saving.moc"
