// The compact catalogue pieces against their plain references: products as compact
// records against QJsonObject and QJsonDocument, the cache reader against
// QJsonDocument, UTF-8 ordering against QString, packed lists against plain ones.
#include "data/search/catalog_file.h"
#include "data/search/packed_lists.h"
#include "data/product.h"
#include "data/search/product_list_split.h"
#include "data/search/product_store.h"
#include "data/search/utf8_order.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

namespace {

// What a plain QJsonDocument read of a cache gives, described as text.
QString reference(const QByteArray& text) {
  const QJsonDocument doc = QJsonDocument::fromJson(text);
  // Text that does not parse gives a null document, so broken JSON and a top-level list both end
  // here.
  if (!doc.isObject())
    return QStringLiteral("unreadable");
  const QJsonObject o = doc.object();
  // A missing key reads as undefined and fails the array check just as null or a number does.
  const QJsonValue list = o.value(QStringLiteral("products"));
  if (!list.isArray())
    return QStringLiteral("unreadable");
  QJsonArray products;
  for (const QJsonValue& v : list.toArray()) {
    // One entry that is not an object spoils the whole cache: [{"id":1},7] is unreadable, not a
    // list of one product.
    if (!v.isObject())
      return QStringLiteral("unreadable");
    products.append(v);
  }
  // The answer is one compact JSON list of scope, time and products. An undefined value put into a
  // QJsonArray becomes null, so a missing scope and a null scope look alike here.
  return QString::fromUtf8(
      QJsonDocument(QJsonArray{o.value(QStringLiteral("scope")), o.value(QStringLiteral("at")), products})
          .toJson(QJsonDocument::Compact));
}

// Gives the cache reader's result in the same form as reference(), with the products rebuilt from
// their records. Comparing the two strings then checks both whether the text is accepted and what
// was read from it.
QString described(const QByteArray& text) {
  const auto parsed = catalog_file::parse(text);
  if (!parsed)
    return QStringLiteral("unreadable");
  QJsonArray products;
  for (int i = 0; i < parsed->store.size(); ++i)
    products.append(parsed->store.json(i));
  return QString::fromUtf8(
      QJsonDocument(QJsonArray{parsed->scope, parsed->at, products}).toJson(QJsonDocument::Compact));
}

// Gives 0 to 11 characters, so the empty string occurs. The characters are whole code points, and
// those past U+FFFF become a surrogate pair, so the text is valid UTF-16 and survives a trip
// through UTF-8 unchanged.
QString randomText(QRandomGenerator& rng) {
  // Letters, quotes, back slashes, controls, Devanagari, private use, past U+FFFF.
  static const QList<char32_t> pieces = {0x61, 0x5a, 0x30, 0x20, 0x22, 0x5c, 0x0a, 0x09, 0x01, 0x1f, 0x7f,
                                         0xe9, 0x939, 0x94d, 0x20b9, 0xe000, 0xfffd, 0x1f642, 0x1f600, 0x2f};
  QString s;
  const int n = int(rng.bounded(12));
  for (int i = 0; i < n; ++i) {
    const char32_t c = pieces[rng.bounded(int(pieces.size()))];
    s += QString::fromUcs4(&c, 1);
  }
  return s;
}

// Key names as the backend sends them are ASCII; QJsonObject's own order of keys
// that mix ASCII with other scripts is not a plain order, so keys stay ASCII here
// (quotes, back slashes and control characters included).
QString randomKey(QRandomGenerator& rng) {
  // Eleven characters, none of them an "i" or an "n". A random key can therefore not replace the
  // "id" or "name" of a product it is inserted into.
  static const QByteArray pieces = QByteArrayLiteral("aZ0 _\"\\\n\x01\x1f/");
  QString s;
  const int n = int(rng.bounded(12));
  for (int i = 0; i < n; ++i)
    s += QLatin1Char(pieces[int(rng.bounded(int(pieces.size())))]);
  return s;
}

// Lists and objects are the last two of nine choices. From depth 2 on just the first seven remain,
// all of them scalars, so nesting ends after two levels of containers and the recursion stops.
QJsonValue randomValue(QRandomGenerator& rng, int depth) {
  switch (rng.bounded(depth > 1 ? 7 : 9)) {
  case 0: return QJsonValue(QJsonValue::Null);
  case 1: return QJsonValue(rng.bounded(2) == 1);
  // The shift by 0 to 63 bits spreads the whole numbers over all sizes. Without it nearly all
  // would have about 19 digits and small ones would hardly occur.
  case 2: return QJsonValue(qint64(rng.generate64() >> rng.bounded(64)) * (rng.bounded(2) ? 1 : -1));
  case 3: return QJsonValue(double(rng.generate()) / double(1 + rng.bounded(1000)) * (rng.bounded(2) ? 1 : -1));
  // The exponent runs from -100 to 99, which brings in very small and very large numbers that are
  // written with an exponent.
  case 4: return QJsonValue(std::ldexp(rng.generateDouble(), int(rng.bounded(200)) - 100));
  case 5:
  case 6: return QJsonValue(randomText(rng));
  case 7: {
    QJsonArray a;
    for (int i = int(rng.bounded(4)); i > 0; --i)
      a.append(randomValue(rng, depth + 1));
    return a;
  }
  default: {
    QJsonObject o;
    // Up to three inserts. A key drawn twice replaces its earlier value, so the object can end up
    // smaller.
    for (int i = int(rng.bounded(4)); i > 0; --i)
      o.insert(randomKey(rng), randomValue(rng, depth + 1));
    return o;
  }
  }
}

QJsonObject randomProduct(QRandomGenerator& rng, int id) {
  QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("name"), randomText(rng)}};
  // Up to seven more members. About one in three is "stock", so that a name with a meaning of its
  // own also gets values of unexpected types; drawn again, it replaces the earlier value.
  for (int i = int(rng.bounded(8)); i > 0; --i)
    o.insert(rng.bounded(3) ? randomKey(rng) : QStringLiteral("stock"), randomValue(rng, 0));
  return o;
}

}  // namespace

// Each test with random data has its own generator with a fixed seed, so a failure comes back on
// the next run and a change to one test does not shift the data of another.
class TestCatalogStore : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Records give back exactly the object they were made from, and its text as QJsonDocument writes it.
  void recordsRoundTrip() {
    QRandomGenerator rng(7);
    QList<QJsonObject> objects;
    for (int i = 0; i < 3000; ++i)
      objects.append(randomProduct(rng, i));
    // The same products go into a store object by object and into another by way of text. Index i
    // means the same product in both stores, in `objects` and in the list read back.
    ProductStore fromObjects;
    QJsonArray list;
    for (const QJsonObject& o : objects) {
      // append() also returns the keys of the new record. Name and barcode come as UTF-8, so they
      // are converted before they are compared with what Product reads from the object.
      const ProductKeys k = fromObjects.append(o);
      const Product p(o);
      QCOMPARE(k.id, p.id());
      QCOMPARE(QString::fromUtf8(k.name), p.name());
      QCOMPARE(QString::fromUtf8(k.barcode), p.barcode());
      list.append(o);
    }
    const QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("scope"), QStringLiteral("s")},
                                                      {QStringLiteral("products"), list}})
                                .toJson(QJsonDocument::Compact);
    const auto parsed = catalog_file::parse(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->store.size(), objects.size());
    const ProductStore::Snapshot snapshot = fromObjects.snapshot();
    // The parsed store has seen just the text, so its expected values are read from that text as
    // well. Comparing it with `objects` would also compare number forms that the text does not
    // keep.
    const QJsonArray reread = QJsonDocument::fromJson(text).object().value(QStringLiteral("products")).toArray();
    for (int i = 0; i < objects.size(); ++i) {
      const QJsonObject expected = reread.at(i).toObject();
      const QByteArray written = QJsonDocument(expected).toJson(QJsonDocument::Compact);
      QCOMPARE(fromObjects.json(i), objects[i]);
      QCOMPARE(parsed->store.json(i), expected);
      QByteArray a, b, c;
      fromObjects.writeJson(i, a);
      parsed->store.writeJson(i, b);
      snapshot.writeJson(i, c);
      // Three writers are compared byte by byte: the store filled from objects, the store filled
      // from text and the snapshot. The first two have their own expected text, and the snapshot
      // must write the same bytes as the store it was taken from.
      QCOMPARE(a, QJsonDocument(objects[i]).toJson(QJsonDocument::Compact));
      QCOMPARE(b, written);
      QCOMPARE(c, a);
      QCOMPARE(parsed->store.name(i), fromObjects.name(i));
    }
    // The whole cache text is what QJsonDocument would write for the same list.
    const QByteArray cache = catalog_file::write(QStringLiteral("s"), std::nullopt, snapshot);
    // (Compared after a round trip through text on both sides: QJsonDocument writes a
    // whole double past 2^53 with all its digits and reads it back as a whole number.)
    QCOMPARE(QJsonDocument::fromJson(cache).object().value(QStringLiteral("products")).toArray(),
             QJsonDocument::fromJson(QJsonDocument(list).toJson(QJsonDocument::Compact)).array());
  }

  // A large cache as the app writes it is read in groups side by side: the same
  // products in the same order, keys first met late included; one broken product
  // anywhere makes it unreadable, as for QJsonDocument.
  void largeCacheReadInGroups() {
    QRandomGenerator rng(31);
    ProductStore store;
    for (int i = 0; i < 20000; ++i) {
      // The id is the index plus one, so a product that lands at the wrong index shows up in the
      // checks of the keys below.
      QJsonObject o{{QStringLiteral("id"), i + 1},
                    {QStringLiteral("name"), QStringLiteral("Item %1 ").arg(i) + randomText(rng)},
                    {QStringLiteral("barcode"), QString::number(8900000000000LL + i)},
                    {QStringLiteral("qty_prices"), QJsonArray{QJsonObject{{QStringLiteral("min_qty"), 5}, {QStringLiteral("price"), 9.5}}}},
                    {QStringLiteral("stock"), double(i % 97) / 4}};
      // These two keys occur in no earlier product, and the second stands in the very last one. A
      // reader that collects key names group by group has to bring them together without mixing up
      // the names of other products.
      if (i == 17000 || i == 19999)
        o.insert(QStringLiteral("late_key_%1").arg(i), QStringLiteral("late"));
      store.append(o);
    }
    const QByteArray text = catalog_file::write(QStringLiteral("s"), QDateTime(QDate(2026, 1, 2), QTime(3, 4)), store.snapshot());
    // Guards the premise of the test: the text must be larger than 1048576 bytes, or it would no
    // longer count as a large cache.
    QVERIFY(text.size() > 4 * 256 * 1024);
    const auto parsed = catalog_file::parse(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->store.size(), 20000);
    QCOMPARE(int(parsed->keys.size()), 20000);
    // Both ends, a few places between, and the products right before and at the first late key.
    // The comparison of the whole text follows after the loop.
    for (int i : {0, 1, 8191, 16999, 17000, 19999}) {
      QCOMPARE(parsed->store.json(i), store.json(i));
      QCOMPARE(parsed->keys[size_t(i)].id, qint64(i + 1));
      QCOMPARE(parsed->keys[size_t(i)].barcode, QByteArray::number(8900000000000LL + i));
    }
    QCOMPARE(described(text), reference(text));

    QByteArray broken = text;
    // Keys are written in sorted order, so "barcode" opens the product and this pattern fits
    // exactly one place, the product at index 18000. The doubled comma after it is not JSON.
    broken.replace("{\"barcode\":\"8900000018000\",", "{\"barcode\":\"8900000018000\",,");
    QVERIFY(broken != text);
    QVERIFY(!catalog_file::parse(broken));
    QByteArray notObject = text;
    // Puts a 7 in front of the product at index 15000. The text is still valid JSON, but it now
    // has an entry among the products that is not an object.
    notObject.replace("{\"barcode\":\"8900000015000\",", "7,{\"barcode\":\"8900000015000\",");
    // If the pattern were not found, the unchanged text would pass the next comparison and the
    // case would test nothing.
    QVERIFY(notObject != text);
    QCOMPARE(described(notObject), reference(notObject));
  }

  // A snapshot stays as it was while the store goes on changing.
  void snapshotsStayPut() {
    ProductStore store;
    for (int i = 0; i < 20000; ++i)
      store.append(QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                               {QStringLiteral("stock"), i}});
    const ProductStore::Snapshot before = store.snapshot();
    // Every third record is replaced with a negative stock and no name, then 5000 more are added.
    // The snapshot has to withstand both changes to existing records and growth of the store.
    for (int i = 0; i < 20000; i += 3)
      store.replace(i, QJsonObject{{QStringLiteral("id"), i}, {QStringLiteral("stock"), -i}});
    for (int i = 0; i < 5000; ++i)
      store.append(QJsonObject{{QStringLiteral("id"), 100000 + i}});
    // At index 3 the snapshot must still say 3, while the store says -3 in the last check.
    for (int i = 0; i < 20000; ++i) {
      QByteArray text;
      before.writeJson(i, text);
      QCOMPARE(QJsonDocument::fromJson(text).object().value(QStringLiteral("stock")).toInt(), i);
    }
    QCOMPARE(before.size(), 20000);
    QCOMPARE(store.json(3).value(QStringLiteral("stock")).toInt(), -3);
  }

  // The rows hold just the text. The right answer comes from QJsonDocument in the test itself, so
  // a row can be added without working out whether its text is valid.
  void readerAcceptsWhatQJsonDocumentAccepts_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray small =
        "{\"scope\":\"ravi@s12\",\"at\":\"2026-01-02T09:00:00.000\",\"products\":["
        "{\"id\":1,\"name\":\"Tea \\\"Gold\\\" {500g}, [x]\",\"tags\":[\"a]\",\"b}\"],"
        "\"qty_prices\":[{\"min_qty\":5,\"price\":\"95\"}]},"
        "{\"id\":2,\"name\":\"\xe0\xa4\xb9\xe0\xa4\xb2\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80 \\\\ \\u00e9\",\"stock\":-1.5e2,"
        "\"x\":null,\"y\":true,\"big\":123456789012345678901234,\"neg\":-0,\"e\":1E3,\"u\":\"\\ud83d\\ude00\"}]}";
    QTest::newRow("small") << small;
    QTest::newRow("indented") << QJsonDocument::fromJson(small).toJson(QJsonDocument::Indented);
    QTest::newRow("keys reordered, extra key") << QByteArray(R"( { "products" : [ { "id" : 3 } ] , "extra" : {"a":[1,2]}, "scope" : "s" } )");
    QTest::newRow("empty products") << QByteArray(R"({"scope":"s","products":[ ]})");
    // This text and the next are valid JSON, yet they count as unreadable because there is no list
    // of products.
    QTest::newRow("no products") << QByteArray(R"({"scope":"s"})");
    QTest::newRow("products null") << QByteArray(R"({"scope":"s","products":null})");
    QTest::newRow("a number among products") << QByteArray(R"({"scope":"s","products":[{"id":1},7]})");
    QTest::newRow("trailing comma") << QByteArray(R"({"scope":"s","products":[{"id":1},]})");
    QTest::newRow("garbage after") << QByteArray(R"({"scope":"s","products":[]} x)");
    QTest::newRow("top-level list") << QByteArray(R"([{"scope":"s"}])");
    QTest::newRow("empty text") << QByteArray();
    QTest::newRow("control character in a string") << QByteArray("{\"scope\":\"a\tb\",\"products\":[]}");
    QTest::newRow("newline in a name") << QByteArray("{\"scope\":\"s\",\"products\":[{\"name\":\"a\nb\"}]}");
    QTest::newRow("escaped key") << QByteArray("{\"\\u0073cope\":\"s\",\"products\":[{\"id\":1}]}");
    QTest::newRow("repeated key in a product, last wins") << QByteArray(R"({"scope":"s","products":[{"id":1,"name":"a","id":2}]})");
    QTest::newRow("repeated products, last wins") << QByteArray(R"({"products":[{"id":1}],"scope":"s","products":[{"id":2}]})");
    // The last value counts even if it is the worse one: the good list is dropped for the 5, and
    // the cache is unreadable.
    QTest::newRow("repeated products, last not a list") << QByteArray(R"({"products":[{"id":1}],"products":5})");
    QTest::newRow("bad UTF-8") << QByteArray("{\"scope\":\"s\xff\",\"products\":[]}");
    QTest::newRow("lone surrogate escape") << QByteArray(R"({"scope":"s","products":[{"name":"\ud800"}]})");
    // 1e400 lies beyond the largest double, which is about 1.8e308.
    QTest::newRow("number out of range") << QByteArray(R"({"scope":"s","products":[{"stock":1e400}]})");
    QTest::newRow("leading zero") << QByteArray(R"({"scope":"s","products":[{"stock":012}]})");
    QTest::newRow("products an object") << QByteArray(R"({"scope":"s","products":{"id":1}})");
    QTest::newRow("nested list among products") << QByteArray(R"({"scope":"s","products":[[{"id":1}]]})");
    QTest::newRow("double comma") << QByteArray(R"({"scope":"s","products":[{"id":1},,{"id":2}]})");
    QTest::newRow("missing comma") << QByteArray(R"({"scope":"s","products":[{"id":1} {"id":2}]})");
    QTest::newRow("trailing comma in object") << QByteArray(R"({"scope":"s",})");
    QTest::newRow("missing colon") << QByteArray(R"({"scope" "s"})");
    QTest::newRow("bad scalar") << QByteArray(R"({"scope":tru,"products":[]})");
    QTest::newRow("empty value") << QByteArray(R"({"scope":,"products":[]})");
    QTest::newRow("second object after") << QByteArray(R"({"scope":"s"}{})");
    QTest::newRow("mismatched brackets") << QByteArray(R"({"scope":"s","products":[{"id":[1}]]})");
    QTest::newRow("control character in a key") << QByteArray("{\"sco\tpe\":\"s\",\"products\":[]}");
    // The first list would be replaced by the second, but its trailing comma still makes the whole
    // text invalid. A value that loses must be checked all the same.
    QTest::newRow("repeated products, first broken") << QByteArray(R"({"products":[{"id":1,}],"products":[{"id":2}]})");
    QTest::newRow("repeated scope") << QByteArray(R"({"scope":"a","scope":"b","products":[]})");
    QTest::newRow("unterminated string") << QByteArray("{\"scope\":\"s\",\"products\":[{\"id\":\"1}]}");
    QTest::newRow("unterminated list") << QByteArray(R"({"scope":"s","products":[{"id":1})");
    // Here "at" is the value of the second scope, so the colon after it stands where a comma or a
    // closing brace is needed. A reader that takes "at" for a member name would accept the text.
    QTest::newRow("repeated scope swallowing a key") << QByteArray(R"({"scope":"a","scope":"at":1,"products":[]})");
    QTest::newRow("members in another order") << QByteArray(R"({"products":[{"id":1}],"at":null,"scope":"s"})");
    QTest::newRow("deep nesting") << "{\"scope\":\"s\",\"products\":[{\"a\":" + QByteArray(200, '[') + QByteArray(200, ']') + "}]}";
    // Products whose keys follow or break those of the product before.
    QTest::newRow("keys like the product before, then not") << QByteArray(
        R"({"scope":"s","products":[{"a":1,"b":2},{"a":3,"b":4},{"b":5,"a":6},{"a":7,"a":8},{"a":9,"c":0},{"a":1,"b":2,"c":3},)"
        R"({"a":4,"b":5},{"a":{"a":1,"b":2},"b":[{"b":1,"a":2}]},{"a":6,"b":7}]})");
  }
  void readerAcceptsWhatQJsonDocumentAccepts() {
    QFETCH(QByteArray, text);
    QCOMPARE(described(text), reference(text));
  }

  // Member names with lone surrogates stay exactly as they came: distinct names stay
  // distinct, through the records, the product's text and the cache written from them.
  void loneSurrogateNamesKeptExactly() {
    const QByteArray text = R"({"scope":"s","products":[{"id":1,"\ud800":1,"\ud801":2,"x\udc00y":{"\udbff":3},"?":4}]})";
    const QJsonObject expected =
        QJsonDocument::fromJson(text).object().value(QStringLiteral("products")).toArray().first().toObject();
    QCOMPARE(expected.size(), 5);
    const auto parsed = catalog_file::parse(text);
    QVERIFY(parsed);
    ProductStore fromObject;
    fromObject.append(expected);
    // Both ways into a store are checked, reading text and appending an object, because each turns
    // the member names into records from a different form.
    for (const ProductStore* store : std::initializer_list<const ProductStore*>{&parsed->store, &fromObject}) {
      QCOMPARE(store->json(0), expected);
      QByteArray written;
      store->writeJson(0, written);
      // Compared after reading it back, so the way an escape is spelled does not matter, just the
      // name it stands for.
      QCOMPARE(QJsonDocument::fromJson(written).object(), expected);
    }
    const QByteArray cache = catalog_file::write(QStringLiteral("s"), std::nullopt, fromObject.snapshot());
    const auto again = catalog_file::parse(cache);
    QVERIFY(again);
    QCOMPARE(again->store.json(0), expected);
  }

  void readerOnRandomEdits() {
    const QByteArray base = "{\"scope\":\"s\",\"at\":null,\"products\":[{\"id\":1,\"name\":\"Tea \\\"x\\\"\",\"p\":[1,2.5,{\"a\":-3}]},{\"id\":2,\"b\":true}]}";
    QRandomGenerator rng(11);
    // The characters that give JSON its structure, plus a few that occur in numbers, words and
    // escapes. The minus is a character of its own here, not a range.
    const QByteArray alphabet = "{}[]\",:\\ 0a-e\n.";
    for (int i = 0; i < 4000; ++i) {
      QByteArray t = base;
      // One or two edits keep the text close to valid, so that it fails, if it does, at varied
      // places rather than at once. An edited text may also still be valid, and then the contents
      // must agree.
      for (int edits = 1 + int(rng.bounded(2)); edits > 0; --edits) {
        const int at = int(rng.bounded(int(t.size())));
        const char c = alphabet[int(rng.bounded(int(alphabet.size())))];
        switch (rng.bounded(3)) {
        case 0: t.remove(at, 1); break;
        case 1: t.insert(at, c); break;
        default: t[at] = c; break;
        }
      }
      QCOMPARE(described(t), reference(t));
    }
  }

  // The two orders differ past U+FFFF. U+1F642 starts with the surrogate D83D in UTF-16 and sorts
  // before U+E000, but its first UTF-8 byte is F0 against EE and sorts after it. Plain byte order
  // would therefore fail here.
  void utf8OrderIsQStringOrder() {
    QRandomGenerator rng(3);
    for (int i = 0; i < 20000; ++i) {
      const QString a = randomText(rng), b = randomText(rng);
      const int expected = a.compare(b);
      const int got = utf8_order::compare(a.toUtf8(), b.toUtf8());
      // Just the signs are compared, since a compare function may return any negative or positive
      // number.
      QVERIFY2((expected < 0) == (got < 0) && (expected == 0) == (got == 0), qPrintable(a + QStringLiteral(" | ") + b));
    }
  }

  // The product list is outlined in slices side by side: on a list as the app
  // writes it, every product is found whatever the slices cut through (escapes,
  // quotes, brackets inside strings, nested lists); on a broken list, any number
  // of slices answers as one does.
  void productListOutlinedInAnySlices() {
    QRandomGenerator rng(23);
    QList<QByteArray> products;
    for (int i = 0; i < 60; ++i)
      products.append(QJsonDocument(randomProduct(rng, i)).toJson(QJsonDocument::Compact));
    // Brackets, quotes and runs of back slashes inside strings; lists and objects inside products.
    const auto compact = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    // Whether a quote ends a string depends on the back slashes before it. In the JSON text the
    // last quote inside this name follows five of them; an odd number, so it is escaped and the
    // string goes on.
    products.append(compact(QJsonObject{
        {QStringLiteral("name"), QStringLiteral("a},{\"b\\\\\"")},
        {QStringLiteral("tags"), QJsonArray{QStringLiteral("]"), QStringLiteral("}")}},
        {QStringLiteral("x"), QJsonObject{{QStringLiteral("y"), QJsonArray{QJsonObject{{QStringLiteral("z"), QStringLiteral("\\")}}}}}}}));
    // The counterpart: four back slashes are written as eight, an even number, so the quote after
    // them does end the string.
    products.append(compact(QJsonObject{{QStringLiteral("name"), QStringLiteral("\\\\\\\\")},
                                        {QStringLiteral("n"), QJsonArray{QJsonArray(), QJsonObject(), QJsonArray{QJsonObject()}}}}));
    const QByteArray list = '[' + products.join(',') + "],\"scope\":\"s\"}";
    // Starts behind the opening bracket, as split() is given the inside of the list. The groups
    // and `past` point into `text`, which must stay alive and unchanged while the result is used.
    const auto outline = [](const QByteArray& text, int slices) {
      const char* from = text.constData() + 1;
      return product_list::split(from, text.constData() + text.size(), 1, slices);
    };
    // From a single slice to as many slices as the text has bytes. With 62 products, the larger
    // counts put many borders inside one product, even inside one string or escape.
    for (int slices : {1, 2, 3, 5, 8, 13, 64, 700, int(list.size())}) {
      const auto split = outline(list, slices);
      QVERIFY2(split, qPrintable(QString::number(slices)));
      QCOMPARE(split->total, size_t(products.size()));
      QCOMPARE(split->groups.size(), size_t(products.size()));  // one product a group, at 1 byte a group
      for (int i = 0; i < products.size(); ++i)
        QCOMPARE(QByteArray(split->groups[size_t(i)].begin, split->groups[size_t(i)].end - split->groups[size_t(i)].begin),
                 products[i]);
      // `past` stands right behind the closing bracket of the list, where reading of the
      // surrounding object can go on.
      QCOMPARE(QByteArray(split->past), QByteArray(",\"scope\":\"s\"}"));
    }
    // Empty and broken lists.
    for (const QByteArray& text : {QByteArray("[]}"), QByteArray("[}}"), QByteArray("[,]"), QByteArray("[{},]"),
                                   QByteArray("[{}{}]"), QByteArray("[{},,{}]"), QByteArray("[{}"), QByteArray("[{]]"),
                                   QByteArray("[[{}]]"), QByteArray("[{}}"), QByteArray("[7]"), QByteArray("[\"{}\"]")}) {
      const auto one = outline(text, 1);
      // Of the twelve texts just the empty list is good. The last two show that entries which are
      // not objects are refused here already, even a string that contains braces.
      QCOMPARE(bool(one), text == "[]}");
    }
    const QByteArray alphabet = "{}[]\",\\ a";
    for (int i = 0; i < 3000; ++i) {
      QByteArray t = list;
      for (int edits = 1 + int(rng.bounded(3)); edits > 0; --edits) {
        // Position 0 is left alone, because outline() steps over the opening bracket without
        // looking at it.
        const int at = 1 + int(rng.bounded(int(t.size()) - 1));
        const char c = alphabet[int(rng.bounded(int(alphabet.size())))];
        switch (rng.bounded(3)) {
        case 0: t.remove(at, 1); break;
        case 1: t.insert(at, c); break;
        default: t[at] = c; break;
        }
      }
      // The run with one slice is the measure for a damaged list. What counts is that cutting the
      // same text into 2 to 41 slices changes nothing, whether the list is accepted or refused.
      const auto one = outline(t, 1);
      const int slices = 2 + int(rng.bounded(40));
      const auto many = outline(t, slices);
      QCOMPARE(bool(many), bool(one));
      // After the check above both results are there or neither is, so `many` can be read too.
      // Both point into the same `t`, so equal ends mean the same place in the text.
      if (one) {
        QCOMPARE(many->total, one->total);
        QCOMPARE(many->past, one->past);
        QCOMPARE(many->groups.size(), one->groups.size());
        for (size_t g = 0; g < one->groups.size(); ++g) {
          QCOMPARE(many->groups[g].begin, one->groups[g].begin);
          QCOMPARE(many->groups[g].end, one->groups[g].end);
        }
      }
    }
  }

  void packedListsSeekLikeSortedLists() {
    QRandomGenerator rng(5);
    std::vector<std::vector<uint32_t>> lists(50);
    for (auto& l : lists) {
      // About two lists in three stay below 100 values and the rest go up to 4999. A length of 0
      // is possible, so empty lists are covered.
      const int n = int(rng.bounded(3)) == 0 ? int(rng.bounded(5000)) : int(rng.bounded(100));
      uint32_t v = 0;
      for (int i = 0; i < n; ++i) {
        // The step is at least 1, which keeps the values strictly rising. It is mostly 1 to 30 and
        // now and then up to 100000, so narrow and wide gaps meet in one list. Even 4999 of the
        // widest steps fit into 32 bits.
        v += 1 + (rng.bounded(10) == 0 ? rng.bounded(100000) : rng.bounded(30));
        l.push_back(v);
      }
    }
    // List k takes up the places from start[k] up to, but not including, start[k + 1]. Lists of 3,
    // 0 and 2 values give 0, 3, 3, 5: one entry more than there are lists, and an empty list
    // repeats its offset.
    std::vector<uint32_t> start{0}, all;
    for (const auto& l : lists) {
      all.insert(all.end(), l.begin(), l.end());
      start.push_back(uint32_t(all.size()));
    }
    PackedLists packed;
    packed.build(start, all);
    for (uint32_t k = 0; k < lists.size(); ++k) {
      const auto& l = lists[k];
      PackedLists::Cursor c = packed.cursor(k);
      QCOMPARE(c.valid(), !l.empty());
      // An empty list has no last value, and the seeks below depend on l.back().
      if (l.empty())
        continue;
      QCOMPARE(c.size(), uint32_t(l.size()));
      std::vector<uint32_t> walked;
      // Walks with a second cursor, so that `c` still stands at the first value when the seeks
      // begin.
      for (PackedLists::Cursor w = packed.cursor(k); w.valid(); w.next())
        walked.push_back(w.value());
      QVERIFY(walked == l);
      // Seeks that only move forward, as an intersection makes them.
      uint32_t target = 0;
      while (true) {
        // The step may be 0, so seeking the same target again must give the same value. The + 2
        // keeps the bound at 2 or more; with 1, a list ending below 20 would draw just 0 and the
        // loop would never end.
        target += uint32_t(rng.bounded(l.back() / 20 + 2));
        // The expected place is the first value not below the target: in 4, 9, 12 a seek to 5 or
        // to 9 stops at 9, and a seek to 13 finds nothing and ends the loop.
        const auto it = std::lower_bound(l.begin(), l.end(), target);
        const bool found = c.seek(target);
        QCOMPARE(found, it != l.end());
        if (!found)
          break;
        QCOMPARE(c.value(), *it);
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestCatalogStore)
#include "test_catalog_store.moc"
