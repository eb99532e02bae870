// Product getters, the code index, upserts, sold stock and the device cache.
#include "data/catalog.h"
#include "support/fake_platform.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// Malformed test JSON aborts the run, because an empty product would otherwise look like one with
// missing fields, which some rows expect.
Product product(const QByteArray& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject())
    qFatal("bad test product: %s", json.constData());
  return Product(doc.object());
}

// A cache text as the device holds it.
QString cache(const QString& scope, const QByteArray& at, const QByteArray& list) {
  // at and list go in as raw JSON, so a time must bring its own quotes and null stays bare, while
  // the scope is quoted by the template. The multi-argument arg() replaces the markers in one
  // pass, so a percent sign in the inserted text is left alone.
  return QStringLiteral(R"({"scope":"%1","at":%2,"products":%3})").arg(scope, QString::fromUtf8(at), QString::fromUtf8(list));
}

// The clashes are deliberate: 1 and 4 share a barcode, 2 and 4 share a SKU, the SKU of 5 is the
// barcode of 6, and the SKU of 3 starts with the barcode of 1. Product 2 also mixes a numeric
// barcode with a text stock.
const QByteArray kShop = R"([
  {"id":1,"name":"Tata Tea Gold 500g","brand":"Tata","sku":"TTG-500","barcode":"8901058851427","stock":24},
  {"id":2,"name":"Tata Tea Gold 250g","brand":"Tata","sku":"TTG-250","barcode":8901058851403,"stock":"30.5"},
  {"id":3,"name":"Loose Moong Dal","sku":"8901058851427X","stock":5},
  {"id":4,"name":"Second barcode twin","barcode":"8901058851427","sku":"TTG-250","stock":1},
  {"id":5,"name":"Sku owner","sku":"4444","stock":1},
  {"id":6,"name":"Barcode owner","barcode":"4444","stock":1}
])";

}  // namespace

// MemoryPreferences takes the place of the device store, so tests can plant a cache text, load it
// into a Catalog and inspect what is written back. Loading and saving are coroutines, and
// QCoro::waitFor runs the event loop until they finish. Loading emits changed too, so spies meant
// for later steps are created after it.
class TestCatalog : public QObject {
  Q_OBJECT
private slots:
  void getters_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");
    // One product holds many awkward forms at once: numbers as texts, a number as barcode,
    // fractions where whole numbers are expected, nulls and an unreadable cost.
    const QByteArray full =
        R"({"id":12.9,"name":"Amul Butter 100g","brand":null,"sku":"AMUL-BTR","barcode":8901262150040,)"
        R"("selling_price":"58.00","mrp":60,"purchase_price":"x","stock":" 20 ","low_stock":"true","backstock_qty":"1.5",)"
        R"("expiry_status":"near_expiry","expiry_days":2.7,"tax_rate":"12","is_freeze_item":true,"cooling_surcharge_pct":"5",)"
        R"("qty_prices":[{"min_qty":3,"price":55},7,{"min_qty":6,"price":54}],"sale_rules":null})";
    QTest::newRow("id truncated") << full << "id" << QVariant(qint64(12));
    QTest::newRow("name") << full << "name" << QVariant(QStringLiteral("Amul Butter 100g"));
    QTest::newRow("null brand is empty") << full << "brand" << QVariant(QString());
    QTest::newRow("numeric barcode digits") << full << "barcode" << QVariant(QStringLiteral("8901262150040"));
    QTest::newRow("price text") << full << "sellingPrice" << QVariant(58.0);
    QTest::newRow("unreadable cost") << full << "purchasePrice" << QVariant(0.0);
    QTest::newRow("stock with spaces") << full << "stock" << QVariant(20.0);
    // The field holds the text "true", not the boolean, and so reads as false.
    QTest::newRow("low stock only when exactly true") << full << "lowStock" << QVariant(false);
    QTest::newRow("freeze item") << full << "isFreezeItem" << QVariant(true);
    QTest::newRow("expiry status") << full << "expiryStatus" << QVariant(QStringLiteral("near_expiry"));
    QTest::newRow("expiry days truncated") << full << "expiryDays" << QVariant(2);
    // The bare 7 between the two tiers is dropped, which leaves 2 entries.
    QTest::newRow("tier list skips non-objects") << full << "qtyPrices" << QVariant(2);
    QTest::newRow("null list empty") << full << "saleRules" << QVariant(0);
    QTest::newRow("missing list empty") << full << "schemes" << QVariant(0);
    QTest::newRow("missing id") << QByteArray("{}") << "id" << QVariant(qint64(0));
    // Ids are stricter than prices: "58.00" is read as a price, but the text "7" gives id 0.
    QTest::newRow("text id is no number") << QByteArray(R"({"id":"7"})") << "id" << QVariant(qint64(0));
    QTest::newRow("no expiry status") << QByteArray(R"({"expiry_status":null})") << "expiryStatus" << QVariant();
    // Optional fields come back as absent, not as 0, so callers can tell no expiry information
    // from a product expiring today.
    QTest::newRow("no expiry days") << QByteArray(R"({"expiry_days":"3"})") << "expiryDays" << QVariant();
    QTest::newRow("inf text price") << QByteArray(R"({"selling_price":"inf"})") << "sellingPrice" << QVariant(0.0);
  }
  // The getter name in the row picks the call. A name without a branch leaves got invalid, which
  // is also what absent optionals give, so a new name in the rows needs a branch here.
  void getters() {
    QFETCH(QByteArray, json);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);
    const Product p = product(json);
    QVariant got;
    if (getter == "id") got = p.id();
    else if (getter == "name") got = p.name();
    else if (getter == "brand") got = p.brand();
    else if (getter == "barcode") got = p.barcode();
    else if (getter == "sellingPrice") got = p.sellingPrice();
    else if (getter == "purchasePrice") got = p.purchasePrice();
    else if (getter == "stock") got = p.stock();
    else if (getter == "lowStock") got = p.lowStock();
    else if (getter == "isFreezeItem") got = p.isFreezeItem();
    else if (getter == "expiryStatus") got = p.expiryStatus() ? QVariant(*p.expiryStatus()) : QVariant();
    else if (getter == "expiryDays") got = p.expiryDays() ? QVariant(*p.expiryDays()) : QVariant();
    else if (getter == "qtyPrices") got = int(p.qtyPrices().size());
    else if (getter == "saleRules") got = int(p.saleRules().size());
    else if (getter == "schemes") got = int(p.schemes().size());
    QCOMPARE(got, expected);
  }

  void byCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<qint64>("id");  // 0: none
    // Products 1 and 4 share this barcode, and the one later in the list is found.
    QTest::newRow("later barcode wins") << "8901058851427" << qint64(4);
    QTest::newRow("numeric barcode") << "8901058851403" << qint64(2);
    QTest::newRow("spaces trimmed") << "  8901058851403\t" << qint64(2);
    // SKUs resolve the other way round from barcodes: of products 2 and 4, the earlier one is
    // kept.
    QTest::newRow("earlier sku wins") << "TTG-250" << qint64(2);
    QTest::newRow("sku") << "TTG-500" << qint64(1);
    QTest::newRow("sku is case-sensitive") << "ttg-500" << qint64(0);
    // Product 5 comes first in the list with SKU 4444, yet product 6 is found, since a barcode
    // outranks a SKU whatever the order.
    QTest::newRow("barcode beats an equal sku") << "4444" << qint64(6);
    QTest::newRow("no partial match") << "8901058851" << qint64(0);
    QTest::newRow("unknown") << "123" << qint64(0);
  }
  void byCode() {
    QFETCH(QString, code);
    QFETCH(qint64, id);
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cache(QStringLiteral("asha@s12"), "null", kShop));
    Catalog catalog(&prefs);
    // The scope must equal the one in the cache text, otherwise the catalog would start empty and
    // no code would be found.
    QCoro::waitFor(catalog.load(QStringLiteral("asha@s12")));
    QCOMPARE(catalog.count(), 6);
    const auto found = catalog.byCode(code);
    QCOMPARE(found ? found->id() : qint64(0), id);
  }

  void upsertReindexes() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cache(QStringLiteral("s"), "null", kShop));
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(QStringLiteral("s")));
    // Created after loading, so that the signal sent by load is not counted.
    QSignalSpy spy(&catalog, &Catalog::changed);

    // Replaced in place: the barcode and SKU give the new object, the search its new name.
    catalog.upsert(product(R"({"id":1,"name":"Tata Tea Premium 500g","brand":"Tata","sku":"TTG-500","barcode":"8901058851427","stock":7})"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(catalog.count(), 6);
    QCOMPARE(catalog.products()[0].name(), QStringLiteral("Tata Tea Premium 500g"));
    // Before the upsert this barcode led to product 4. Updating product 1 claims it, so for
    // barcodes the latest writer wins here as well.
    QCOMPARE(catalog.byCode(QStringLiteral("8901058851427"))->name(), QStringLiteral("Tata Tea Premium 500g"));
    QCOMPARE(catalog.byCode(QStringLiteral("TTG-500"))->stock(), 7.0);
    QCOMPARE(catalog.search(QStringLiteral("premium")).size(), 1);
    // Every word must match the same product: product 1 is no longer called Gold, and the
    // remaining Gold pack is 250g.
    QCOMPARE(catalog.search(QStringLiteral("gold 500")).size(), 0);

    // A new barcode for a known product: the old one no longer leads to it.
    catalog.upsert(product(R"({"id":2,"name":"Tata Tea Gold 250g","barcode":"999001","stock":3})"));
    QCOMPARE(catalog.byCode(QStringLiteral("999001"))->id(), 2);
    // The old barcode has to leave the index, or scanning it would still bring up product 2.
    QVERIFY(!catalog.byCode(QStringLiteral("8901058851403")));

    // Appended: found by barcode, by id and by name; its SKU is not indexed.
    QVERIFY(!catalog.byId(77));
    catalog.upsert(product(R"({"id":77,"name":"Kissan Mixed Fruit Jam 500g","sku":"KIS-JAM","barcode":"8901030650109","stock":3})"));
    QCOMPARE(catalog.count(), 7);
    QCOMPARE(catalog.byId(77)->name(), QStringLiteral("Kissan Mixed Fruit Jam 500g"));
    QCOMPARE(catalog.byCode(QStringLiteral("8901030650109"))->id(), 77);
    // SKUs enter the index on load. TTG-500 above came from the cache, while this product arrived
    // by upsert alone.
    QVERIFY(!catalog.byCode(QStringLiteral("KIS-JAM")));
    // The words are given in the reverse of their order in the name, so word order does not matter
    // to the search.
    QCOMPARE(catalog.search(QStringLiteral("jam kissan")).first().id(), 77);
    QCOMPARE(prefs.writes, 0);  // not saved
  }

  void startWithoutCacheThenUpsert() {
    MemoryPreferences prefs;
    Catalog catalog(&prefs);
    // Loading without a stored cache still sets the scope, and it leaves the time unset.
    QCoro::waitFor(catalog.load(QStringLiteral("ravi@s12")));
    QCOMPARE(catalog.count(), 0);
    QCOMPARE(catalog.scope(), QStringLiteral("ravi@s12"));
    QVERIFY(!catalog.at());
    catalog.upsert(product(R"({"id":9,"name":"Parle-G","barcode":"8901719110016"})"));
    QCOMPARE(catalog.byCode(QStringLiteral("8901719110016"))->id(), 9);
  }

  void applySold() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cache(QStringLiteral("s"), "null", kShop));
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(QStringLiteral("s")));
    QSignalSpy spy(&catalog, &Catalog::changed);
    // The map gives units sold per product id, which are subtracted from stock: 24 - 2.5 = 21.5
    // for product 1, and 30.5 - (-1) = 31.5 for product 2.
    QMap<qint64, double> sold;
    sold.insert(1, 2.5);
    sold.insert(2, -1);    // a refused sale puts stock back
    sold.insert(404, 1);   // unknown: skipped
    // Subtracting NaN would make the stock NaN for good, so the entry is skipped and product 3
    // keeps its 5.
    sold.insert(3, std::numeric_limits<double>::quiet_NaN());
    catalog.applySold(sold);
    // The whole batch sends one signal, not one per product.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(catalog.byId(1)->stock(), 21.5);
    QCOMPARE(catalog.byId(2)->stock(), 31.5);
    QCOMPARE(catalog.byId(3)->stock(), 5.0);
    QTRY_COMPARE(prefs.writes, 2);  // saved without being awaited: a row for each changed product
    // The saved cache holds the new figure.
    Catalog again(&prefs);
    // A second catalog on the same store sees only what was written, not the first one's memory.
    QCoro::waitFor(again.load(QStringLiteral("s")));
    QCOMPARE(again.byId(1)->stock(), 21.5);
  }

  void cachePerScope() {
    MemoryPreferences prefs;
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(QStringLiteral("asha@s12")));
    catalog.upsert(product(R"({"id":1,"name":"Tata Salt 1kg","price":"28.00"})"));
    QCoro::waitFor(catalog.save());
    const QString stored = prefs.values.value(Catalog::kCacheKey).toString();
    // The time is null because nothing has set it, and the price stays the text "28.00" instead of
    // turning into a number.
    QCOMPARE(stored, QStringLiteral(R"({"scope":"asha@s12","at":null,"products":[{"id":1,"name":"Tata Salt 1kg","price":"28.00"}]})"));

    // Another scope starts empty and leaves the stored cache alone.
    QCoro::waitFor(catalog.load(QStringLiteral("meena@mg-road")));
    QCOMPARE(catalog.count(), 0);
    QCOMPARE(catalog.scope(), QStringLiteral("meena@mg-road"));
    // Switching scope must not write, or the first user's cache would be lost before the switch
    // back below.
    QCOMPARE(prefs.values.value(Catalog::kCacheKey).toString(), stored);

    QCoro::waitFor(catalog.load(QStringLiteral("asha@s12")));
    QCOMPARE(catalog.count(), 1);
    QCOMPARE(catalog.byId(1)->name(), QStringLiteral("Tata Salt 1kg"));
  }

  void cacheTimeRoundTrip() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cache(QStringLiteral("s"), R"("2026-03-05T18:45:12.345678")", "[]"));
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(QStringLiteral("s")));
    QVERIFY(catalog.at());
    QCOMPARE(catalog.at()->date(), QDate(2026, 3, 5));
    QCOMPARE(catalog.at()->time(), QTime(18, 45, 12, 346));  // microseconds round to milliseconds
    // Saving writes the time as held in memory, with three decimals, so the original microseconds
    // do not survive a load and save.
    QCoro::waitFor(catalog.save());
    const QJsonObject saved = QJsonDocument::fromJson(prefs.values.value(Catalog::kCacheKey).toString().toUtf8()).object();
    QCOMPARE(saved.value(QStringLiteral("at")).toString(), QStringLiteral("2026-03-05T18:45:12.346"));
  }

  void unreadableCacheGivesEmpty_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("not json") << QStringLiteral("{\"scope\":\"s\",");
    QTest::newRow("a list") << QStringLiteral("[]");
    QTest::newRow("products not a list") << cache(QStringLiteral("s"), "null", R"({"id":1})");
    // One bad entry rejects the whole list; product 1 is not kept on its own.
    QTest::newRow("a product not an object") << cache(QStringLiteral("s"), "null", R"([{"id":1},2])");
    QTest::newRow("scope differs in case") << cache(QStringLiteral("S"), "null", R"([{"id":1}])");
    // Without a scope there is no telling whose products these are, so they are not used.
    QTest::newRow("no scope") << QStringLiteral(R"({"products":[{"id":1}]})");
  }
  void unreadableCacheGivesEmpty() {
    QFETCH(QString, stored);
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, stored);
    Catalog catalog(&prefs);
    // Puts a product in memory first, so the count of 0 below shows that a rejected cache also
    // clears what was there.
    catalog.upsert(product(R"({"id":8,"name":"old"})"));
    QSignalSpy spy(&catalog, &Catalog::changed);
    QCoro::waitFor(catalog.load(QStringLiteral("s")));
    // Listeners are told once even when the cache is rejected, since the old contents have gone.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(catalog.count(), 0);
    QCOMPARE(catalog.scope(), QStringLiteral("s"));
    QVERIFY(!catalog.at());
    // The rejected text stays in the store as it was; load does not replace or delete it.
    QCOMPARE(prefs.values.value(Catalog::kCacheKey).toString(), stored);
  }

  void unreadableTimeIsNone() {
    MemoryPreferences prefs;
    prefs.values.insert(Catalog::kCacheKey, cache(QStringLiteral("s"), R"("yesterday")", R"([{"id":1}])"));
    Catalog catalog(&prefs);
    QCoro::waitFor(catalog.load(QStringLiteral("s")));
    // A bad time costs only the time: unlike a bad product entry, it does not reject the cache.
    QCOMPARE(catalog.count(), 1);
    QVERIFY(!catalog.at());
  }

  void failedSaveIsQuiet() {
    MemoryPreferences prefs;
    prefs.failWrites = true;
    Catalog catalog(&prefs);
    catalog.upsert(product(R"({"id":1})"));
    // The failing write must not escape from the coroutine. It is attempted once, as the count
    // below shows, and the product stays in memory.
    QCoro::waitFor(catalog.save());
    QCOMPARE(prefs.writes, 1);
    QCOMPARE(catalog.count(), 1);
  }
};

QTEST_GUILESS_MAIN(TestCatalog)
#include "test_catalog.moc"
