// The cache reader must accept and return exactly what QJsonDocument does.
#include "data/catalog_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

namespace {

// What a plain QJsonDocument read of the cache gives.
std::optional<catalog_cache::Contents> reference(const QString& text) {
  // fromJson gives a null document for malformed text, so a syntax error and a top-level list both
  // leave through the isObject test as unreadable.
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
  if (!doc.isObject())
    return std::nullopt;
  const QJsonObject o = doc.object();
  catalog_cache::Contents c;
  // A missing key gives an undefined value here. describe puts it in a QJsonArray, which stores
  // undefined as null, so "{}" reads as "[null,null] no products" and a missing scope compares
  // equal to a null one.
  c.scope = o.value(QStringLiteral("scope"));
  c.at = o.value(QStringLiteral("at"));
  const QJsonValue list = o.value(QStringLiteral("products"));
  // An empty list still sets products, while a missing key, null or an object leaves it unset. The
  // two outcomes are described differently.
  if (list.isArray()) {
    QList<Product> products;
    bool objects = true;
    for (const QJsonValue& v : list.toArray()) {
      // One element that is not an object spoils the list for good: [{"id":1},7] ends with objects
      // false, so products stays unset while scope and at are kept.
      objects = objects && v.isObject();
      products.append(Product(v.toObject()));
    }
    if (objects)
      c.products = products;
  }
  return c;
}

// Turns a result into text so that QCOMPARE can compare two optionals and print both when they
// differ. Unreadable, no products and an empty list each get their own form.
QString describe(const std::optional<catalog_cache::Contents>& c) {
  if (!c)
    return QStringLiteral("unreadable");
  QString s = QString::fromUtf8(QJsonDocument(QJsonArray{c->scope, c->at}).toJson(QJsonDocument::Compact));
  if (!c->products)
    return s + QStringLiteral(" no products");
  QJsonArray list;
  for (const Product& p : *c->products)
    list.append(p.json);
  return s + QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Brackets, commas and escaped quotes inside strings, nested lists and objects.
const QString kSmall = QString::fromUtf8(
    "{\"scope\":\"ravi@s12\",\"at\":\"2026-01-02T09:00:00.000\",\"products\":["
    "{\"id\":1,\"name\":\"Tea \\\"Gold\\\" {500g}, [x]\",\"tags\":[\"a]\",\"b}\"],"
    "\"qty_prices\":[{\"min_qty\":5,\"price\":\"95\"}]},"
    "{\"id\":2,\"name\":\"\u0939\u0932\u094d\u0926\u0940 \\\\ \\u00e9\",\"stock\":-1.5e2,\"x\":null,\"y\":true}]}");

}  // namespace

class TestCatalogCache : public QObject {
  Q_OBJECT
private slots:
  void sameAsQJsonDocument_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("small") << kSmall;
    // QJsonObject keeps its keys sorted, so besides the added white space this text has at and
    // products ahead of scope.
    QTest::newRow("indented") << QString::fromUtf8(QJsonDocument::fromJson(kSmall.toUtf8()).toJson(QJsonDocument::Indented));
    QTest::newRow("keys reordered, extra key")
        << QStringLiteral(R"( { "products" : [ { "id" : 3 } ] , "extra" : {"a":[1,2]}, "scope" : "s" } )");
    QTest::newRow("empty products") << QStringLiteral(R"({"scope":"s","products":[ ]})");
    QTest::newRow("empty object") << QStringLiteral("{}");
    // From here to the nested list the JSON is valid but products is not a list of objects: the
    // scope must survive without products.
    QTest::newRow("products null") << QStringLiteral(R"({"scope":"s","products":null})");
    QTest::newRow("products an object") << QStringLiteral(R"({"scope":"s","products":{"id":1}})");
    QTest::newRow("a number among products") << QStringLiteral(R"({"scope":"s","products":[{"id":1},7]})");
    QTest::newRow("nested list among products") << QStringLiteral(R"({"scope":"s","products":[[{"id":1}]]})");
    // From here on most rows break the syntax itself, which costs the whole cache and not just its
    // products.
    QTest::newRow("trailing comma in products") << QStringLiteral(R"({"scope":"s","products":[{"id":1},]})");
    QTest::newRow("double comma") << QStringLiteral(R"({"scope":"s","products":[{"id":1},,{"id":2}]})");
    QTest::newRow("missing comma") << QStringLiteral(R"({"scope":"s","products":[{"id":1} {"id":2}]})");
    QTest::newRow("trailing comma in object") << QStringLiteral(R"({"scope":"s",})");
    QTest::newRow("missing colon") << QStringLiteral(R"({"scope" "s"})");
    QTest::newRow("bad scalar") << QStringLiteral(R"({"scope":tru,"products":[]})");
    QTest::newRow("empty value") << QStringLiteral(R"({"scope":,"products":[]})");
    QTest::newRow("garbage after") << QStringLiteral(R"({"scope":"s","products":[]} x)");
    QTest::newRow("second object after") << QStringLiteral(R"({"scope":"s"}{})");
    QTest::newRow("top-level list") << QStringLiteral(R"([{"scope":"s"}])");
    QTest::newRow("empty text") << QString();
    // Four brackets open and four close, so counting depth alone would accept this. The kinds must
    // match as well: the inner [ meets a }.
    QTest::newRow("mismatched brackets") << QStringLiteral(R"({"scope":"s","products":[{"id":[1}]]})");
    // The compiler turns \t into a real tab, which strict JSON forbids unescaped inside a string.
    // The expected result is whatever QJsonDocument makes of it.
    QTest::newRow("control character in a string") << QStringLiteral("{\"scope\":\"a\tb\",\"products\":[]}");
    QTest::newRow("control character in a key") << QStringLiteral("{\"sco\tpe\":\"s\",\"products\":[]}");
    QTest::newRow("escaped key") << QStringLiteral("{\"\\u0073cope\":\"s\",\"products\":[{\"id\":1}]}");
    QTest::newRow("repeated products, last wins") << QStringLiteral(R"({"products":[{"id":1}],"scope":"s","products":[{"id":2}]})");
    // The later list would replace the first, but the first must still be checked: its trailing
    // comma makes the text malformed.
    QTest::newRow("repeated products, first broken") << QStringLiteral(R"({"products":[{"id":1,}],"products":[{"id":2}]})");
    QTest::newRow("repeated products, last not a list") << QStringLiteral(R"({"products":[{"id":1}],"products":5})");
    QTest::newRow("repeated scope") << QStringLiteral(R"({"scope":"a","scope":"b","products":[]})");
    // The missing quote puts every closing bracket inside the string, so the text ends with the
    // string and all its containers open.
    QTest::newRow("unterminated string") << QStringLiteral("{\"scope\":\"s\",\"products\":[{\"id\":\"1}]}");
    QTest::newRow("unterminated list") << QStringLiteral(R"({"scope":"s","products":[{"id":1})");
  }
  void sameAsQJsonDocument() {
    QFETCH(QString, text);
    QCOMPARE(describe(catalog_cache::read(text)), describe(reference(text)));
  }

  void everyPrefixAndRandomEdits() {
    // Cuts after each UTF-16 unit, from the empty text to one short of the full text, which the
    // "small" row covers.
    for (qsizetype n = 0; n < kSmall.size(); ++n) {
      const QString t = kSmall.left(n);
      QCOMPARE(describe(catalog_cache::read(t)), describe(reference(t)));
    }
    // The fixed seed gives the same 3000 texts on each run, so a failure can be repeated.
    QRandomGenerator rng(99);
    const QString alphabet = QStringLiteral("{}[]\",:\\ 0a-e\n");
    for (int i = 0; i < 3000; ++i) {
      QString t = kSmall;
      // bounded(2) gives 0 or 1, so each text gets one or two edits. The second applies to the
      // result of the first and may undo it.
      for (int edits = 1 + int(rng.bounded(2)); edits > 0; --edits) {
        const qsizetype at = rng.bounded(int(t.size()));
        const QChar c = alphabet[rng.bounded(int(alphabet.size()))];
        switch (rng.bounded(3)) {
        case 0: t.remove(at, 1); break;
        case 1: t.insert(at, c); break;
        default: t[at] = c; break;
        }
      }
      QCOMPARE(describe(catalog_cache::read(t)), describe(reference(t)));
    }
  }

  // A large catalogue is parsed in groups; the order and content stay whole.
  void largeRoundTrip() {
    QList<Product> products;
    for (int i = 0; i < 5000; ++i) {
      // The commas, brackets and braces in each name would mislead a reader that looked for
      // product boundaries without tracking strings.
      QJsonObject o{{QStringLiteral("id"), i}, {QStringLiteral("name"), QStringLiteral("Item, [%1] {x}").arg(i)},
                    {QStringLiteral("sale_rules"), QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("flat_pct")}}}}};
      products.append(Product(o));
    }
    const QDateTime at(QDate(2026, 2, 3), QTime(4, 5, 6, 7));
    const QString text = QString::fromUtf8(catalog_cache::write(QStringLiteral("asha@s12"), at, products));
    // Pins the layout of the written text: scope, at, products in that order, with 7 ms padded to
    // ".007".
    QVERIFY(text.startsWith(QStringLiteral(R"({"scope":"asha@s12","at":"2026-02-03T04:05:06.007","products":[{)")));
    const auto read = catalog_cache::read(text);
    QVERIFY(read && read->products);
    QCOMPARE(read->products->size(), products.size());
    for (int i = 0; i < products.size(); ++i)
      QCOMPARE(read->products->at(i).json, products[i].json);
    QCOMPARE(describe(read), describe(reference(text)));

    // One broken product anywhere makes the whole cache unreadable.
    QString broken = text;
    // Keys are written sorted, so id comes first in its product and this text occurs once. If it
    // were not found, the cache would stay readable and the next check would fail.
    broken.replace(QStringLiteral(R"({"id":4321,)"), QStringLiteral(R"({"id":4321,,)"));
    QVERIFY(!catalog_cache::read(broken));
  }
};

QTEST_GUILESS_MAIN(TestCatalogCache)
#include "test_catalog_cache.moc"
