// The name search: the worked cases, and the index against a plain linear pass
// over a generated catalogue (also after upserts).
#include "data/catalog.h"
#include "support/fake_platform.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// Builds the product by way of its JSON record. The defaults are null strings, and a null one
// leaves its key out, so the search also meets products with no brand, sku or barcode. An empty
// but non-null string would still be written as a key.
Product item(qint64 id, const QString& name, const QString& brand = {}, const QString& sku = {}, const QString& barcode = {}) {
  QJsonObject json;
  json.insert(QStringLiteral("id"), id);
  json.insert(QStringLiteral("name"), name);
  if (!brand.isNull())
    json.insert(QStringLiteral("brand"), brand);
  if (!sku.isNull())
    json.insert(QStringLiteral("sku"), sku);
  if (!barcode.isNull())
    json.insert(QStringLiteral("barcode"), barcode);
  return Product(json);
}

// Puts the products into the preferences as cache text and lets the catalogue load them from
// there, so the tests search records read back from text. The scope written here has to be the one
// passed to load(). waitFor() blocks until the load is done. The caller owns the returned
// catalogue.
Catalog* loaded(MemoryPreferences& prefs, const QList<Product>& products) {
  QJsonArray list;
  for (const Product& p : products)
    list.append(p.json());
  QJsonObject c{{QStringLiteral("scope"), QStringLiteral("t")}, {QStringLiteral("at"), QJsonValue()}, {QStringLiteral("products"), list}};
  prefs.values.insert(Catalog::kCacheKey, QString::fromUtf8(QJsonDocument(c).toJson(QJsonDocument::Compact)));
  auto* catalog = new Catalog(&prefs);
  QCoro::waitFor(catalog->load(QStringLiteral("t")));
  return catalog;
}

QList<qint64> ids(const QList<Product>& products) {
  QList<qint64> out;
  for (const Product& p : products)
    out.append(p.id());
  return out;
}

// The search as a plain pass over the products: the reference for the index.
struct Ref {
  int rank;
  QString name;
  qint64 id;
};
// The lower-cased text is made once per product, because the linear pass goes over 25000 of them
// for more than a hundred queries.
struct Plain {
  Product product;
  QString hay;
};
// The four fields are joined with spaces. A query word holds no white space, so it cannot match
// across the end of one field and the start of the next.
QList<Plain> plain(const QList<Product>& products) {
  QList<Plain> out;
  for (const Product& p : products)
    out.append({p, (p.name() + u' ' + p.brand() + u' ' + p.sku() + u' ' + p.barcode()).toLower()});
  return out;
}
QList<Ref> reference(const QList<Plain>& products, const QString& query) {
  QList<Ref> hits;
  // Trimming comes before the length check: " a " becomes "a", one character, and finds nothing.
  const QString q = query.trimmed().toLower();
  if (q.size() < 2)
    return hits;
  // Runs of white space count as one break, so "tea  gold" gives two words, not an empty third
  // one.
  const QStringList words = q.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (const Plain& e : products) {
    if (!std::all_of(words.begin(), words.end(), [&](const QString& w) { return e.hay.contains(w); }))
      continue;
    const Product& p = e.product;
    // The whole query is compared here, inner spaces included: "tea  gold" with two spaces finds
    // "Tea Gold" by its words but does not rank it first. The barcodes in these tests are digits,
    // so they need no lower-casing.
    const bool top = p.name().toLower().startsWith(q) || p.barcode() == q || p.sku().toLower() == q;
    hits.append({top ? 0 : 1, p.name(), p.id()});
  }
  // Rank decides first, then the name by its code units, which puts capitals before small letters.
  // Equal names would keep the order of the catalogue.
  std::stable_sort(hits.begin(), hits.end(), [](const Ref& a, const Ref& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
  });
  return hits;
}

}  // namespace

class TestCatalogSearch : public QObject {
  Q_OBJECT
private slots:
  void worked_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<qint64>>("expected");
    QTest::newRow("one character finds nothing") << " a " << QList<qint64>{};
    // No name starts with "ab" and no sku equals it, so all four have rank 1 and go by name: Cab,
    // Dab, Kabuli, Zabib.
    QTest::newRow("two characters") << "ab" << QList<qint64>{5, 6, 7, 4};
    QTest::newRow("words in name order") << "tea 500" << QList<qint64>{1};
    QTest::newRow("words in any order") << "gold tea" << QList<qint64>{2, 1};
    // By name alone "Assam leaf" (3) would come before "Zabib raisins" (4). The equal barcode
    // gives 4 rank 0, while 89012345 merely contains the query.
    QTest::newRow("barcode equal ranks first") << "8901234" << QList<qint64>{4, 3};
    QTest::newRow("sku equal ranks first, any case") << "AB-1" << QList<qint64>{6, 5};
    // The "5" is also found in "250g", so product 2 matches by words. Product 1 starts with the
    // whole query and therefore comes first, against the name order.
    QTest::newRow("name prefix with spaces") << "tea gold 5" << QList<qint64>{1, 2};
    QTest::newRow("brand and barcode words") << "tata 8901" << QList<qint64>{3};
    QTest::newRow("upper case sorts first") << "zz" << QList<qint64>{9, 8};
    QTest::newRow("devanagari") << "हल्दी" << QList<qint64>{10};
    QTest::newRow("no match") << "coffee" << QList<qint64>{};
  }
  void worked() {
    QFETCH(QString, query);
    QFETCH(QList<qint64>, expected);
    // Declared before the catalogue, which is given its address, so that it is destroyed after it.
    MemoryPreferences prefs;
    std::unique_ptr<Catalog> catalog(loaded(prefs, {
        item(1, QStringLiteral("Tea Gold 500g")),
        item(2, QStringLiteral("Tea Gold 250g")),
        item(3, QStringLiteral("Assam leaf"), QStringLiteral("Tata"), {}, QStringLiteral("89012345")),
        item(4, QStringLiteral("Zabib raisins"), {}, {}, QStringLiteral("8901234")),
        item(5, QStringLiteral("Cab sauce"), {}, QStringLiteral("XAB-1")),
        item(6, QStringLiteral("Dab oil"), {}, QStringLiteral("ab-1")),
        item(7, QStringLiteral("Kabuli chana")),
        item(8, QStringLiteral("zz lower")),
        item(9, QStringLiteral("ZZ upper")),
        item(10, QStringLiteral("हल्दी पाउडर 200g")),
    }));
    QCOMPARE(ids(catalog->search(query)), expected);
  }

  // The products a search hands out read their records: every getter, the
  // whole object and an edit of it are as for the object itself.
  void productsReadTheirRecords() {
    MemoryPreferences prefs;
    const QJsonObject full = QJsonDocument::fromJson(
        R"({"id":7,"name":"Tata Tea Gold 500g","brand":"Tata","sku":"TT-500","barcode":8901234567890,"selling_price":265.5,)"
        R"("mrp":280,"stock":12.5,"low_stock":true,"expiry_status":"near_expiry","expiry_days":4,"tax_rate":5,)"
        R"("is_freeze_item":false,"qty_prices":[{"min_qty":3,"price":250}],"schemes":null,"unit":"pkt"})").object();
    // "Tea Time" matches "tea" but not "tata", so exactly one product is found.
    std::unique_ptr<Catalog> catalog(loaded(prefs, {Product(full), item(8, QStringLiteral("Tea Time"))}));
    const QList<Product> found = catalog->search(QStringLiteral("tata tea"));
    QCOMPARE(found.size(), 1);
    const Product& p = found.first();
    const Product o(full);
    QCOMPARE(p.id(), o.id());
    QCOMPARE(p.name(), o.name());
    // The barcode is a number in the record and has to come out as its digits, without an exponent
    // or a fraction.
    QCOMPARE(p.barcode(), QStringLiteral("8901234567890"));
    QCOMPARE(p.sellingPrice(), o.sellingPrice());
    QCOMPARE(p.stock(), 12.5);
    QCOMPARE(p.lowStock(), true);
    QCOMPARE(p.expiryStatus(), o.expiryStatus());
    QCOMPARE(p.expiryDays(), std::optional<int>(4));
    QCOMPARE(p.qtyPrices(), o.qtyPrices());
    QVERIFY(p.schemes().isEmpty());
    QCOMPARE(p.value(QLatin1String("unit")), QJsonValue(QStringLiteral("pkt")));
    // A key that is absent reads as undefined, which is different from a key holding null.
    QVERIFY(p.value(QLatin1String("missing")).isUndefined());
    QCOMPARE(p.json(), full);
    // The edit goes into a product of its own: stock 3 shows in the edited one, while the
    // catalogue goes on answering 12.5.
    Product edited = catalog->byId(7).value();
    edited.json().insert(QStringLiteral("stock"), 3);
    QCOMPARE(edited.stock(), 3.0);
    QCOMPARE(catalog->byId(7)->stock(), 12.5);
  }

  void limit() {
    MemoryPreferences prefs;
    QList<Product> many;
    // The number is padded to two digits so that name order is number order. Without it "Soap 10"
    // would sort before "Soap 2" and the twentieth hit would not be "Soap 19".
    for (int i = 0; i < 50; ++i)
      many.append(item(i + 1, QStringLiteral("Soap %1").arg(i, 2, 10, QLatin1Char('0'))));
    std::unique_ptr<Catalog> catalog(loaded(prefs, many));
    QCOMPARE(catalog->search(QStringLiteral("soap")).size(), 30);
    const QList<Product> twenty = catalog->search(QStringLiteral("soap"), 20);
    QCOMPARE(twenty.size(), 20);
    QCOMPARE(twenty.last().name(), QStringLiteral("Soap 19"));
    // A limit of 0 means no hits, not "no limit".
    QCOMPARE(catalog->search(QStringLiteral("soap"), 0).size(), 0);
  }

  // The index must find exactly what a linear pass finds, in the same order
  // (names are unique here, so the order is fixed).
  void matchesLinearPass() {
    // The fixed seed repeats the same sequence of random numbers, so a failure can be reproduced.
    QRandomGenerator rng(20260101);
    const QStringList parts = {QStringLiteral("atta"), QStringLiteral("Tea"), QStringLiteral("GOLD"), QStringLiteral("dal"),
                               QStringLiteral("500g"), QStringLiteral("1kg"), QStringLiteral("हल्दी"), QStringLiteral("मसाला"),
                               QStringLiteral("x-ray"), QStringLiteral("o'clock"), QStringLiteral("ç"), QStringLiteral("ab"),
                               QStringLiteral("Maggi"), QStringLiteral("2-min"), QStringLiteral("₹5"), QStringLiteral("İst")};
    const auto phrase = [&](int maxWords) {
      QStringList w;
      const int n = 1 + int(rng.bounded(maxWords));
      for (int i = 0; i < n; ++i)
        w.append(parts[int(rng.bounded(parts.size()))]);
      return w.join(QLatin1Char(' '));
    };
    QList<Product> products;
    // Enough products that the index is built in several parallel chunks and
    // its orders are sorted in pieces merged together (an odd number of them).
    for (int i = 0; i < 25000; ++i)
      products.append(item(i + 1, phrase(4) + QStringLiteral(" #%1").arg(i), rng.bounded(3) ? phrase(1) : QString(),
                           rng.bounded(2) ? QStringLiteral("SK-%1").arg(rng.bounded(500)) : QString(),
                           rng.bounded(2) ? QString::number(8900000000000LL + rng.bounded(100000)) : QString()));
    MemoryPreferences prefs;
    std::unique_ptr<Catalog> catalog(loaded(prefs, products));

    // Picked by hand: one-letter words in a query that is long enough, a double space, Devanagari,
    // a capital whose lower case is special, words cut at punctuation, and one query without hits.
    QStringList queries = {QStringLiteral("ab"), QStringLiteral("a b"), QStringLiteral("tea  gold"), QStringLiteral("890"),
                           QStringLiteral("sk-1"), QStringLiteral("हल्दी मसाला"), QStringLiteral("İ"), QStringLiteral("i̇st"),
                           QStringLiteral("₹5 dal"), QStringLiteral("-ray o'c"), QStringLiteral("zzz"), QStringLiteral("#12")};
    for (int i = 0; i < 100; ++i) {
      const QString p = phrase(3);
      const int from = int(rng.bounded(p.size()));
      // Cuts 2 to 9 characters out of a phrase, often from the middle of a word. Near the end of
      // the phrase mid() returns fewer, so queries that are too short occur as well.
      queries.append(p.mid(from, 2 + int(rng.bounded(8))));
    }
    const auto check = [&](const QList<Product>& current) {
      const QList<Plain> flat = plain(current);
      for (const QString& q : std::as_const(queries)) {
        QList<qint64> want;
        // 30 is the limit search() uses when none is given, as the limit test shows.
        for (const Ref& r : reference(flat, q).mid(0, 30))
          want.append(r.id);
        QCOMPARE(ids(catalog->search(q)), want);
      }
    };
    check(products);

    // Upserts: replaced and appended products are found under their new texts,
    // first scanned directly, then (past the rebuild threshold) indexed again.
    int made = 0;
    const auto upserts = [&](int count) {
      for (int i = 0; i < count; ++i, ++made) {
        const bool replace = rng.bounded(2);
        // The product with id n stands at index n - 1. Replacing picks an id from 1 to size,
        // appending takes size + 1, and this keeps the list in step with the catalogue.
        const qint64 id = replace ? 1 + rng.bounded(products.size()) : products.size() + 1;
        // `made` runs on over both batches, so the new names stay unique. No barcode is given, so
        // a replaced product must no longer be found by its old one.
        const Product p = item(id, phrase(3) + QStringLiteral(" #u%1").arg(made), phrase(1), QStringLiteral("NEW-%1").arg(made));
        catalog->upsert(p);
        if (replace)
          products[id - 1] = p;
        else
          products.append(p);
      }
    };
    upserts(200);
    check(products);
    upserts(400);
    check(products);
  }
};

// Supplies a main() with an event loop but no GUI. The moc output is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCatalogSearch)
#include "test_catalog_search.moc"
