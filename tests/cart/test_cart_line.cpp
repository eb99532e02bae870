// Repricing of a cart line by quantity prices, sale rules and the cooling surcharge.
#include "data/cart.h"
#include "data/cart_line.h"

#include <QJsonDocument>

#include <cmath>
#include <QSignalSpy>
#include <QTest>

namespace {

// Parsing failures give a null document, so a typo in a JSON literal stops the whole run here
// instead of passing on as an empty product whose prices read as 0.
Product product(const QByteArray& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject())
    qFatal("bad test product: %s", json.constData());
  return Product(doc.object());
}

// The flat rule carries both a percentage and an amount, and the larger result counts: at 100, 5%
// is 5 and beats 3. Adjacent raw strings join into one JSON text.
const QByteArray kTiersAndFlat =
    R"({"id":1,"selling_price":100,"mrp":120,"qty_prices":[{"min_qty":5,"price":95},{"min_qty":10,"price":90}],)"
    R"("sale_rules":[{"type":"flat_pct","pct":5,"amt":3}]})";
// The price is a text on purpose, and a null max_qty leaves the second slab open-ended. The slabs
// discount in different ways: 2 off per unit, then 10% of 50, which is 5.
const QByteArray kSlabs =
    R"({"id":2,"selling_price":"50.00","sale_rules":[{"type":"qty_slab","slabs":[)"
    R"({"min_qty":1,"max_qty":4,"disc_pct":0,"disc_amt":2},{"min_qty":5,"max_qty":null,"disc_pct":10,"disc_amt":0}]}]})";

}  // namespace

// Qt Test runs each private slot, and a slot with a matching _data function runs once per row. The
// early tests call CartLine directly and set its fields by hand; those using Cart check that
// adding, changing quantity and cooling trigger the repricing themselves.
class TestCartLine : public QObject {
  Q_OBJECT
private slots:
  // base is the price after quantity tiers, discount is the rule discount per unit, and price is
  // base minus discount, held at 0 or above.
  void repricing_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("base");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("price");

    QTest::newRow("tiers+flat qty 1: no tier, 5 beats 3") << kTiersAndFlat << 1.0 << 100.0 << 5.0 << 95.0;
    // The percentage applies to the tier price, not the selling price: 5% of 95 is 4.75, where 5%
    // of 100 would give 5.
    QTest::newRow("tiers+flat qty 5") << kTiersAndFlat << 5.0 << 95.0 << 4.75 << 90.25;
    QTest::newRow("tiers+flat qty 12") << kTiersAndFlat << 12.0 << 90.0 << 4.5 << 85.5;
    // Quantity 12 reaches both tiers. The one listed last sets 95 although the other is cheaper,
    // so list order matters, not the size of min_qty or the lowest price.
    QTest::newRow("last matching tier in list order wins")
        << QByteArray(R"({"id":3,"selling_price":100,"qty_prices":[{"min_qty":10,"price":90},{"min_qty":5,"price":95}]})")
        << 12.0 << 95.0 << 0.0 << 95.0;
    QTest::newRow("tier numbers as texts")
        << QByteArray(R"({"id":3,"selling_price":"100","qty_prices":[{"min_qty":"5","price":"95.50"}]})") << 6.0
        << 95.5 << 0.0 << 95.5;
    QTest::newRow("slab qty 3: first slab's amount") << kSlabs << 3.0 << 50.0 << 2.0 << 48.0;
    QTest::newRow("slab qty 6: open-ended slab's percent") << kSlabs << 6.0 << 50.0 << 5.0 << 45.0;
    // Unreadable text is not treated like null: quantity 3 is above min_qty, yet the 7 is not
    // taken off.
    QTest::newRow("slab with unreadable max never applies")
        << QByteArray(R"({"id":4,"selling_price":50,"sale_rules":[{"type":"qty_slab","slabs":[)"
                      R"({"min_qty":1,"max_qty":"lots","disc_pct":0,"disc_amt":7}]}]})")
        << 3.0 << 50.0 << 0.0 << 50.0;
    // Quantity 3 fits both slabs. The first gives 1 and ends the search within that rule, even
    // though the second would give 9.
    QTest::newRow("only the first matching slab of a rule counts")
        << QByteArray(R"({"id":4,"selling_price":50,"sale_rules":[{"type":"qty_slab","slabs":[)"
                      R"({"min_qty":1,"max_qty":null,"disc_pct":0,"disc_amt":1},{"min_qty":2,"max_qty":null,"disc_pct":0,"disc_amt":9}]}]})")
        << 3.0 << 50.0 << 1.0 << 49.0;
    // The candidates are 2% of 200, which is 4, and the flat 7. The larger one counts, not their
    // sum of 11, and the bogo rule adds nothing despite its amount of 50.
    QTest::newRow("best rule wins, rules do not add up")
        << QByteArray(R"({"id":5,"selling_price":200,"sale_rules":[{"type":"flat_pct","pct":2,"amt":0},)"
                      R"({"type":"flat_pct","pct":0,"amt":7},{"type":"bogo","amt":50}]})")
        << 1.0 << 200.0 << 7.0 << 193.0;
    // The stored discount stays at the full 25; the floor applies to the price alone, which would
    // otherwise be -15.
    QTest::newRow("discount above base price gives 0")
        << QByteArray(R"({"id":6,"selling_price":10,"sale_rules":[{"type":"flat_pct","pct":0,"amt":25}]})") << 1.0
        << 10.0 << 25.0 << 0.0;
    // 3% of 33.33 is 0.9999, rounded to 1.00 before it is subtracted. Without that step the price
    // would be 32.3301.
    QTest::newRow("rule discount rounded to paise")
        << QByteArray(R"({"id":7,"selling_price":33.33,"sale_rules":[{"type":"flat_pct","pct":3,"amt":0}]})") << 1.0
        << 33.33 << 1.0 << 32.33;
    // Qt's text-to-double conversion accepts "inf" and "nan", so a successful conversion is not
    // enough; the value must also be finite.
    QTest::newRow("unreadable rule numbers count as 0")
        << QByteArray(R"({"id":8,"selling_price":40,"sale_rules":[{"type":"flat_pct","pct":"inf","amt":"nan"}]})") << 1.0
        << 40.0 << 0.0 << 40.0;
  }
  void repricing() {
    QFETCH(QByteArray, json);
    QFETCH(double, qty);
    QFETCH(double, base);
    QFETCH(double, discount);
    QFETCH(double, price);
    CartLine line(product(json));
    // Pricing once before the quantity is set shows that a second run starts again from the
    // product. In the first row, discounting the earlier result would give 95 - 4.75 = 90.25
    // instead of 95.
    line.applyRules();
    // qty is a plain field here, so the new quantity has no effect on the price until applyRules
    // runs again.
    line.qty = qty;
    line.applyRules();
    QCOMPARE(line.basePrice, base);
    QCOMPARE(line.ruleDiscount, discount);
    QCOMPARE(line.price, price);
    QCOMPARE(line.listPrice, line.product.sellingPrice());
  }

  // A sale rule with a value out of range counts for nothing: the product sells at
  // its price, the discount stays finite, and the cart can keep and post the sale.
  void ruleWithHugeValueIsIgnored_data() {
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<double>("price");
    // Multiplying 100 by 1e308 exceeds the range of a double and gives infinity, even though the
    // percentage itself is finite.
    QTest::newRow("flat pct 1e308") << QByteArray(R"([{"type":"flat_pct","pct":"1e308","amt":0}])") << 100.0;
    // Out-of-range percentages are dropped, not clamped: treating 150 as 100 would make the price
    // 0 instead of 100.
    QTest::newRow("flat pct 150") << QByteArray(R"([{"type":"flat_pct","pct":150,"amt":0}])") << 100.0;
    // A negative percentage taken at face value would raise the price to 120.
    QTest::newRow("flat pct negative") << QByteArray(R"([{"type":"flat_pct","pct":-20,"amt":0}])") << 100.0;
    // This differs from the 25 off 10 in repricing_data, which counts and brings the price to 0;
    // an amount of this size is discarded as a whole.
    QTest::newRow("flat amt 1e308") << QByteArray(R"([{"type":"flat_pct","pct":0,"amt":1e308}])") << 100.0;
    QTest::newRow("slab disc_pct huge")
        << QByteArray(R"([{"type":"qty_slab","slabs":[{"min_qty":1,"max_qty":null,"disc_pct":"1e308","disc_amt":0}]}])") << 100.0;
    QTest::newRow("slab disc_amt huge")
        << QByteArray(R"([{"type":"qty_slab","slabs":[{"min_qty":1,"max_qty":null,"disc_pct":0,"disc_amt":1e300}]}])") << 100.0;
    QTest::newRow("a sound rule beside it still counts")
        << QByteArray(R"([{"type":"flat_pct","pct":"1e308","amt":0},{"type":"flat_pct","pct":10,"amt":0}])") << 90.0;
    // 100 is the inclusive upper edge of the accepted range.
    QTest::newRow("full percentage") << QByteArray(R"([{"type":"flat_pct","pct":100,"amt":0}])") << 0.0;
  }
  void ruleWithHugeValueIsIgnored() {
    QFETCH(QByteArray, rules);
    QFETCH(double, price);
    Cart cart;
    const Product p = product(R"({"id":7,"stock":5,"selling_price":100,"mrp":120,"sale_rules":)" + rules + "}");
    QCOMPARE(cart.add(p), AddResult::added);
    const CartLine& line = *cart.lines().first();
    QCOMPARE(line.price, price);
    QVERIFY(std::isfinite(line.ruleDiscount));
    QCOMPARE(line.ruleDiscount, 100.0 - price);
    // One unit was added and the product has no tax rate, so the total equals the unit price.
    QCOMPARE(cart.grandTotal(), price);
    QVERIFY(!cart.payload({{QStringLiteral("cash"), price}}).toJson().isEmpty());  // the sale JSON can be written
  }

  void tierPrice_data() {
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("tier");
    // Thresholds are inclusive: 4.99 stays on the selling price, while exactly 5 takes the tier.
    QTest::newRow("below all") << 4.99 << 100.0;
    QTest::newRow("at 5") << 5.0 << 95.0;
    QTest::newRow("fractional above 10") << 10.5 << 90.0;
  }
  void tierPrice() {
    QFETCH(double, qty);
    QFETCH(double, tier);
    CartLine line(product(kTiersAndFlat));
    line.qty = qty;
    // tierPrice leaves sale rules out: at quantity 5 it gives 95, where applyRules goes on to
    // 90.25.
    QCOMPARE(line.tierPrice(), tier);
  }

  // Cooling surcharge through the cart: a quantity price keeps the surcharge only
  // when the product has no sale rules.
  void coldLineCrossingIntoTier_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("price");
    // The surcharge is worked out on the tier price: 38 plus 10% is 41.8.
    QTest::newRow("no sale rules: surcharge stays")
        << QByteArray(R"({"id":9,"stock":10,"selling_price":40,"cooling_surcharge_pct":10,"qty_prices":[{"min_qty":3,"price":38}]})")
        << 41.8;
    // The mere presence of a sale rule decides this, not its effect: it takes 0 off, yet the
    // repriced line loses its surcharge.
    QTest::newRow("a rule without discount drops it")
        << QByteArray(R"({"id":9,"stock":10,"selling_price":40,"cooling_surcharge_pct":10,"qty_prices":[{"min_qty":3,"price":38}],)"
                      R"("sale_rules":[{"type":"flat_pct","pct":0,"amt":0}]})")
        << 38.0;
  }
  void coldLineCrossingIntoTier() {
    QFETCH(QByteArray, json);
    QFETCH(double, price);
    Cart cart;
    QCOMPARE(cart.add(product(json)), AddResult::added);
    CartLine* line = cart.lines().first().get();
    cart.setCold(line, true);
    QCOMPARE(line->price, 44.0);
    // Reaching 3 units reprices the line from 40 to the 38 tier while it is still cold, which is
    // where the two rows part.
    cart.setQty(line, 3);
    QCOMPARE(line->basePrice, 38.0);
    QCOMPARE(line->price, price);
    // Switching the cold state again surcharges the base price once more.
    cart.setCold(line, false);
    QCOMPARE(line->price, 38.0);
    cart.setCold(line, true);
    // Both rows end at 41.8, so with a sale rule the order of calls matters: setQty after setCold
    // gives 38, setCold after setQty gives 41.8.
    QCOMPARE(line->price, 41.8);
  }

  void manualLineKeepsPrice() {
    Cart cart;
    Product p = product(kTiersAndFlat);
    // The shared product has no stock figure; 50 leaves room for the quantity of 12 set below.
    p.json().insert(QStringLiteral("stock"), 50);
    cart.add(p);
    CartLine* line = cart.lines().first().get();
    QCOMPARE(cart.setPrice(line, 99.5), false);
    cart.setQty(line, 12);
    // Ordinary repricing at 12 units would give 90 - 4.5 = 85.5. A price set by hand marks the
    // line as manual and blocks that.
    QCOMPARE(line->price, 99.5);
    QVERIFY(line->manual);
  }

  void giftLine() {
    auto parent = std::make_shared<CartLine>(product(R"({"id":10,"selling_price":895,"tax_rate":5,"purchase_price":820})"));
    const QJsonObject scheme = QJsonDocument::fromJson(
        R"({"free_product_id":11,"free_product_name":"Oats 40g","free_product_mrp":"15.00","free_product_cost":"11.20","scheme_name":"Oats free"})")
                                   .object();
    // The gift product has its own price, tax rate, cost and MRP, all non-zero, so the zeros and
    // the 15.0 below must come from the gift handling.
    auto gift = CartLine::gift(product(R"({"id":11,"selling_price":15,"tax_rate":18,"purchase_price":11.2,"mrp":16})"), parent, scheme);
    QVERIFY(gift->isFree);
    QCOMPARE(gift->giftOf, parent);
    QCOMPARE(gift->qty, 1.0);
    QCOMPARE(gift->price, 0.0);
    QCOMPARE(gift->basePrice, 0.0);
    QCOMPARE(gift->listPrice, 0.0);
    QCOMPARE(gift->mrp, 15.0);  // the scheme's MRP, not the product's
    // A price of 0 is under the cost of 11.2, but gift lines are exempt from this check.
    QCOMPARE(gift->belowCost(), false);
    QCOMPARE(gift->taxRate(), 0.0);
    // Repricing must not bring back the product's selling price of 15.
    gift->applyRules();
    QCOMPARE(gift->price, 0.0);
    QCOMPARE(parent->taxRate(), 5.0);
  }

  void belowCost_data() {
    QTest::addColumn<double>("cost");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("below");
    QTest::newRow("below") << 50.0 << 49.99 << true;
    QTest::newRow("equal") << 50.0 << 50.0 << false;
    QTest::newRow("no cost") << 0.0 << 1.0 << false;
  }
  void belowCost() {
    QFETCH(double, cost);
    QFETCH(double, price);
    QFETCH(bool, below);
    Product p;
    p.json().insert(QStringLiteral("purchase_price"), cost);
    CartLine line(p);
    // The price is assigned after construction and applyRules is not called, so belowCost compares
    // exactly these two numbers.
    line.price = price;
    QCOMPARE(line.belowCost(), below);
  }

  void payloadItemKeysInOrder() {
    CartLine line(product(R"({"id":42.7,"selling_price":"90.25","mrp":100,"tax_rate":"5"})"));
    line.qty = 1.5;
    line.ruleDiscount = 4.75;
    line.isCold = true;
    // Comparing bytes fixes the key order, which a QJsonObject would sort. The id 42.7 is cut to
    // 42, texts become numbers, and a line that is no gift has a null parent_cart_idx.
    QCOMPARE(line.toPayload(3).toJson(),
             QByteArray(R"({"id":42,"quantity":1.5,"selling_price":90.25,"mrp":100.0,"discount":4.75,"tax_rate":5.0,)"
                        R"("is_free":false,"is_cold":true,"parent_cart_idx":null})"));
  }
};

QTEST_GUILESS_MAIN(TestCartLine)
#include "test_cart_line.moc"
