// The cart: adding and its refusals, gifts, price setters, totals and the sale JSON.
#include "data/cart.h"
#include "screens/selling/till_lines.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// Builds a product from JSON the way a server reply would. Malformed JSON gives a document that is
// not an object, and qFatal then aborts the whole run, so a typo in a test row cannot pass as an
// empty product.
Product product(const QByteArray& json) {
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject())
    qFatal("bad test product: %s", json.constData());
  return Product(doc.object());
}

// Writes the fields straight into the product's JSON. An mrp of 0 means no MRP, which lifts the
// price cap and leaves a discount nothing to be taken from. The name follows the id ("Item 2"),
// and clearAndLinesModel reads it back.
Product simple(qint64 id, double price, double mrp = 0, double stock = 10) {
  Product p;
  p.json().insert(QStringLiteral("id"), id);
  p.json().insert(QStringLiteral("name"), QStringLiteral("Item %1").arg(id));
  p.json().insert(QStringLiteral("selling_price"), price);
  p.json().insert(QStringLiteral("mrp"), mrp);
  p.json().insert(QStringLiteral("stock"), stock);
  return p;
}

// The money fields are text on purpose, so the cart has to parse them. The MRP of 15.00 here is
// the one a gift line carries: payload() adds a gift product with MRP 16 and still expects 15.0.
QJsonObject scheme() {
  return QJsonDocument::fromJson(R"({"free_product_id":77,"free_product_name":"Oats 40g","free_product_mrp":"15.00",)"
                                 R"("free_product_cost":"11.20","scheme_name":"Oats free"})")
      .object();
}

// Every ordered comparison with NaN is false, so a plain "value < 0" test lets it through. The
// setters need an explicit finiteness check, and these two constants probe for it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace

// QTest stores column values through Qt's metatype system, so the enum is declared to it before
// addColumn and QFETCH use it.
Q_DECLARE_METATYPE(AddResult)

class TestCart : public QObject {
  Q_OBJECT
private slots:
  // QTest pairs this with addRefusals by name and runs that once per row. The rows fix the order
  // of the checks: an expired product with stock 0 reports outOfStock, so stock is judged before
  // expiry. Back stock matters once shelf stock is used up, and quantities sent as text ("0.000",
  // "2") count like numbers.
  void addRefusals_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<AddResult>("result");
    QTest::newRow("stock 0, back stock 5") << QByteArray(R"({"id":1,"stock":0,"backstock_qty":5})") << AddResult::onlyInBackstock;
    QTest::newRow("stock 0, no back stock") << QByteArray(R"({"id":1,"stock":0})") << AddResult::outOfStock;
    QTest::newRow("oversold") << QByteArray(R"({"id":1,"stock":-2,"backstock_qty":0})") << AddResult::outOfStock;
    QTest::newRow("stock as text") << QByteArray(R"({"id":1,"stock":"0.000","backstock_qty":"2"})") << AddResult::onlyInBackstock;
    QTest::newRow("stock before expiry") << QByteArray(R"({"id":1,"stock":0,"expiry_status":"expired"})") << AddResult::outOfStock;
    QTest::newRow("expired") << QByteArray(R"({"id":1,"stock":3,"expiry_status":"expired"})") << AddResult::expired;
    QTest::newRow("near expiry asks") << QByteArray(R"({"id":1,"stock":3,"expiry_status":"near_expiry"})") << AddResult::nearExpiry;
    QTest::newRow("other status adds") << QByteArray(R"({"id":1,"stock":3,"expiry_status":"ok"})") << AddResult::added;
  }
  // A refusal, including the near-expiry question, must leave the cart empty and emit no signal.
  // Just the added rows give one line and one change.
  void addRefusals() {
    QFETCH(QByteArray, json);
    QFETCH(AddResult, result);
    Cart cart;
    QSignalSpy spy(&cart, &Cart::changed);
    QCOMPARE(cart.add(product(json)), result);
    const bool added = result == AddResult::added;
    QCOMPARE(cart.lines().size(), added ? 1 : 0);
    QCOMPARE(spy.count(), added ? 1 : 0);
  }

  // The first add puts nothing in the cart and hands the question back to the caller, who repeats
  // the call with true once it is answered. The later add without true raises the same line to
  // quantity 2.
  void nearExpiryAskedOnce() {
    Cart cart;
    const Product p = product(R"({"id":5,"stock":4,"selling_price":28,"expiry_status":"near_expiry"})");
    QCOMPARE(cart.add(p), AddResult::nearExpiry);
    QVERIFY(cart.isEmpty());
    QCOMPARE(cart.add(p, true), AddResult::added);
    QCOMPARE(cart.add(p), AddResult::added);  // already in the cart: not asked again
    QCOMPARE(cart.lines().size(), 1);
    QCOMPARE(cart.lines().first()->qty, 2.0);
  }

  // Stock is compared with the product's own figure, not with what the cart already holds: with
  // stock 1, three adds still succeed and merge into one line of quantity 3. count() gives 1
  // because it counts lines, not units. A product that is absent has index -1.
  void stockTestIgnoresCart() {
    Cart cart;
    const Product p = simple(6, 20, 20, 1);
    for (int i = 0; i < 3; ++i)
      QCOMPARE(cart.add(p), AddResult::added);
    QCOMPARE(cart.lines().size(), 1);
    QCOMPARE(cart.lines().first()->qty, 3.0);
    QCOMPARE(cart.count(), 1);
    QCOMPARE(cart.indexOfProduct(6), 0);
    QCOMPARE(cart.indexOfProduct(7), -1);
  }

  // Each add prices the whole line again for its new quantity. One unit is 100 less 5% = 95. At
  // five units the quantity price of 95 applies first and the rule then takes 5% off that: 95 x
  // 0.95 = 90.25. The rule's amt of 3 plays no part while its pct is set.
  void addRepricesByQuantity() {
    Cart cart;
    const Product p = product(R"({"id":1,"stock":50,"selling_price":100,"qty_prices":[{"min_qty":5,"price":95}],)"
                              R"("sale_rules":[{"type":"flat_pct","pct":5,"amt":3}]})");
    cart.add(p);
    QCOMPARE(cart.lines().first()->price, 95.0);
    for (int i = 0; i < 4; ++i)
      cart.add(p);
    QCOMPARE(cart.lines().first()->price, 90.25);
  }

  // Each unit bought earns one gift, so quantity 2 allows two and refuses a third. Lowering the
  // quantity drops surplus gifts from the end, which the pointer to the first gift proves.
  // Quantity 0 removes the line together with its gifts.
  void giftsTrimmedWithQuantity() {
    Cart cart;
    cart.add(simple(1, 100, 110));
    cart.add(simple(1, 100, 110));
    CartLine* line = cart.lines().first().get();
    QVERIFY(cart.addGift(line, scheme(), simple(77, 15, 15)));
    QVERIFY(cart.addGift(line, scheme(), simple(77, 15, 15)));
    QVERIFY(!cart.addGift(line, scheme(), simple(77, 15, 15)));  // two used for quantity 2
    QCOMPARE(cart.giftsUsed(line), 2.0);
    const CartLine* firstGift = cart.lines()[1].get();

    cart.setQty(line, 1);
    QCOMPARE(cart.lines().size(), 2);
    QCOMPARE(cart.lines()[1].get(), firstGift);  // the last gift went
    // Two lines are left but the count is 1, as gift lines are not counted.
    QCOMPARE(cart.count(), 1);

    cart.setQty(line, 0);
    QVERIFY(cart.isEmpty());
  }

  // Adding and trimming use different limits. A gift may be added while the number used is below
  // the quantity (0 < 1.5, then 1 < 1.5), which ends at two. setQty then trims until the gifts no
  // longer exceed the quantity, so setting the same 1.5 again cuts two down to one.
  void fractionalQuantityGifts() {
    Cart cart;
    cart.add(simple(1, 100));
    CartLine* line = cart.lines().first().get();
    cart.setQty(line, 1.5);
    QVERIFY(cart.addGift(line, scheme(), simple(77, 15)));
    QVERIFY(cart.addGift(line, scheme(), simple(77, 15)));  // 1 used < 1.5
    QVERIFY(!cart.addGift(line, scheme(), simple(77, 15)));
    cart.setQty(line, 1.5);
    QCOMPARE(cart.giftsUsed(line), 1.0);
  }

  // Declining a gift turns it into money off the bill and uses up the gift's place. With quantity
  // 1, one decline of 20 therefore blocks both a further gift and a second decline. Zero and
  // non-finite amounts are refused without a signal and use up nothing.
  void declinedGift() {
    Cart cart;
    cart.add(simple(1, 100));
    CartLine* line = cart.lines().first().get();
    QSignalSpy spy(&cart, &Cart::changed);
    QVERIFY(!cart.declineGift(line, 0));
    QVERIFY(!cart.declineGift(line, kNaN));
    QVERIFY(!cart.declineGift(line, kInf));
    QCOMPARE(spy.count(), 0);
    QVERIFY(cart.declineGift(line, 20));
    QCOMPARE(cart.billDiscount(), 20.0);
    QCOMPARE(line->giftsDeclined, 1);
    QVERIFY(!cart.addGift(line, scheme(), simple(77, 15)));
    QVERIFY(!cart.declineGift(line, 20));
    cart.setQty(line, 3);
    cart.setQty(line, 0.5);
    QCOMPARE(cart.billDiscount(), 20.0);  // never given back
  }

  // Gifts are tied to their line through giftOf, not through the scheme, which is the same for
  // both here. Removing the first line must take its own gift and leave the other pair in order.
  void removeTakesGifts() {
    Cart cart;
    cart.add(simple(1, 100));
    cart.add(simple(2, 50));
    CartLine* a = cart.lines()[0].get();
    CartLine* b = cart.lines()[1].get();
    cart.addGift(a, scheme(), simple(77, 15));
    cart.addGift(b, scheme(), simple(78, 10));
    cart.remove(a);
    QCOMPARE(cart.lines().size(), 2);
    QCOMPARE(cart.lines()[0].get(), b);
    QCOMPARE(cart.lines()[1]->giftOf.get(), b);
  }

  // Discounts are taken from the MRP of 200, not from the current price: 10% gives 180, and " 1
  // 2.5 % " is read as 12.5%, giving 175. A discount of 500 is cut to 200, so the price stops at
  // 0. Empty text means no discount and restores the MRP. Refused rows keep the price of 150.
  void discountText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("price");
    QTest::newRow("percent") << QStringLiteral("10%") << true << 180.0;
    QTest::newRow("rupee sign and space") << QStringLiteral("₹ 15") << true << 185.0;
    QTest::newRow("minus removed") << QStringLiteral("-15") << true << 185.0;
    QTest::newRow("spaces inside") << QStringLiteral(" 1 2.5 % ") << true << 175.0;
    QTest::newRow("capped at MRP") << QStringLiteral("500") << true << 0.0;
    QTest::newRow("letters") << QStringLiteral("ten") << false << 150.0;
    QTest::newRow("empty") << QString() << true << 200.0;
    QTest::newRow("unreadable percent counts 0") << QStringLiteral("x%") << true << 200.0;
    QTest::newRow("infinity refused") << QStringLiteral("inf") << false << 150.0;
    QTest::newRow("overflow refused") << QStringLiteral("1e999") << false << 150.0;
  }
  // With pct 0 the sale rule falls back to its amt of 1, so the line starts at 149 with a
  // ruleDiscount of 1.
  void discountText() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, price);
    Cart cart;
    cart.add(product(R"({"id":1,"stock":5,"selling_price":150,"mrp":200,"sale_rules":[{"type":"flat_pct","pct":0,"amt":1}]})"));
    CartLine* line = cart.lines().first().get();
    QCOMPARE(line->price, 149.0);
    // Written past the setters, so the line is not marked manual and ruleDiscount stays 1. An
    // accepted text must clear that 1 and set manual; a refused one must leave both as they were.
    line->price = 150;
    QSignalSpy spy(&cart, &Cart::changed);
    QCOMPARE(cart.setDiscountText(line, text), ok);
    QCOMPARE(line->price, price);
    QCOMPARE(line->manual, ok);
    QCOMPARE(line->ruleDiscount, ok ? 0.0 : 1.0);
    QCOMPARE(spy.count(), ok ? 1 : 0);
  }

  // Without an MRP there is nothing to take a discount from, so the text is refused until setMrp
  // supplies one; then 120 - 10 = 110. A gift line refuses a discount regardless.
  void discountTextRefusedWithoutMrpOrOnGift() {
    Cart cart;
    cart.add(simple(1, 100, 0));
    CartLine* line = cart.lines().first().get();
    QVERIFY(!cart.setDiscountText(line, QStringLiteral("10")));
    cart.setMrp(line, 120);
    cart.addGift(line, scheme(), simple(77, 15));
    QVERIFY(!cart.setDiscountText(cart.lines()[1].get(), QStringLiteral("10")));
    QVERIFY(cart.setDiscountText(line, QStringLiteral("10")));
    QCOMPARE(line->price, 110.0);
  }

  // Prices are rounded to two decimals, so 99.999 becomes 100. That equals the old price, yet it
  // still counts as a change made by hand. The infinity row has no MRP, so its refusal cannot come
  // from the cap.
  void setPrice_data() {
    QTest::addColumn<double>("mrp");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("capped");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("changes");
    QTest::newRow("below MRP") << 120.0 << 99.999 << false << 100.0 << true;
    QTest::newRow("above MRP is capped") << 120.0 << 130.0 << true << 120.0 << true;
    QTest::newRow("no MRP takes anything") << 0.0 << 5000.0 << false << 5000.0 << true;
    QTest::newRow("negative refused") << 120.0 << -1.0 << false << 100.0 << false;
    QTest::newRow("NaN refused") << 120.0 << kNaN << false << 100.0 << false;
    QTest::newRow("infinity refused") << 0.0 << kInf << false << 100.0 << false;
  }
  // The return value says whether the price was capped, not whether it was taken: a refused -1
  // returns false just like an accepted 99.999. The ruleDiscount of 3 is planted to show that a
  // taken price clears it and a refused one keeps it.
  void setPrice() {
    QFETCH(double, mrp);
    QFETCH(double, value);
    QFETCH(bool, capped);
    QFETCH(double, price);
    QFETCH(bool, changes);
    Cart cart;
    cart.add(simple(1, 100, mrp));
    CartLine* line = cart.lines().first().get();
    line->ruleDiscount = 3;
    QSignalSpy spy(&cart, &Cart::changed);
    QCOMPARE(cart.setPrice(line, value), capped);
    QCOMPARE(line->price, price);
    QCOMPARE(line->manual, changes);
    QCOMPARE(line->ruleDiscount, changes ? 0.0 : 3.0);
    QCOMPARE(spy.count(), changes ? 1 : 0);
  }

  // The price may not stay above the MRP: lowering the MRP to 90 pulls the price of 100 down with
  // it and marks the line manual. Zero is a valid value that removes the cap and leaves the price
  // alone, while negative and non-finite values are ignored.
  void setMrp_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("mrp");
    QTest::addColumn<double>("price");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("changes");
    QTest::newRow("above price") << 130.004 << 130.0 << 100.0 << false << true;
    QTest::newRow("below price lowers it") << 90.0 << 90.0 << 90.0 << true << true;
    QTest::newRow("zero") << 0.0 << 0.0 << 100.0 << false << true;
    QTest::newRow("negative ignored") << -5.0 << 120.0 << 100.0 << false << false;
    QTest::newRow("infinity ignored") << kInf << 120.0 << 100.0 << false << false;
    QTest::newRow("NaN ignored") << kNaN << 120.0 << 100.0 << false << false;
  }
  void setMrp() {
    QFETCH(double, value);
    QFETCH(double, mrp);
    QFETCH(double, price);
    QFETCH(bool, manual);
    QFETCH(bool, changes);
    Cart cart;
    cart.add(simple(1, 100, 120));
    CartLine* line = cart.lines().first().get();
    QSignalSpy spy(&cart, &Cart::changed);
    cart.setMrp(line, value);
    QCOMPARE(line->mrp, mrp);
    QCOMPARE(line->price, price);
    QCOMPARE(line->manual, manual);
    QCOMPARE(spy.count(), changes ? 1 : 0);
  }

  // Non-finite values are ignored outright, even minus infinity, whereas a finite negative
  // discount is taken as 0. Discounts are rounded to two decimals, 12.345 to 12.35.
  void nonFiniteQuantityAndDiscountLeaveCart() {
    Cart cart;
    cart.add(simple(1, 100));
    CartLine* line = cart.lines().first().get();
    cart.setBillDiscount(10);
    QSignalSpy spy(&cart, &Cart::changed);
    for (double bad : {kNaN, kInf, -kInf}) {
      cart.setQty(line, bad);
      cart.setBillDiscount(bad);
    }
    QCOMPARE(spy.count(), 0);
    QCOMPARE(line->qty, 1.0);
    QCOMPARE(cart.billDiscount(), 10.0);
    cart.setBillDiscount(-4);
    QCOMPARE(cart.billDiscount(), 0.0);
    cart.setBillDiscount(12.345);
    QCOMPARE(cart.billDiscount(), 12.35);
  }

  // A quantity or price whose line or bill would pass the bounds is refused and
  // changes nothing: no bill total can become infinite or absurd.
  void boundsRefuseHugeValues_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("value");
    QTest::newRow("quantity 1e307") << "qty" << 1e307;
    QTest::newRow("quantity over 10 lakh") << "qty" << Cart::kMaxQty + 1;
    QTest::newRow("quantity taking the bill over") << "otherQty" << Cart::kMaxQty;
    QTest::newRow("price 1e307") << "price" << 1e307;
    // The line has quantity 2, so this price makes it kMaxAmount + 2, just past the bound.
    QTest::newRow("price taking the line over") << "price" << Cart::kMaxAmount / 2 + 1;
    // This price fits on its own line, but the other line's 490 brings the bill to kMaxAmount +
    // 390.
    QTest::newRow("price taking the bill over") << "otherPrice" << Cart::kMaxAmount - 100;
    QTest::newRow("mrp 1e307") << "mrp" << 1e307;
    QTest::newRow("mrp over the bound") << "mrp" << Cart::kMaxAmount * 2;
    QTest::newRow("bill discount 1e307") << "discount" << 1e307;
    QTest::newRow("gift money 1e307") << "gift" << 1e307;
  }
  // Each branch asks the matching "fits" question, where there is one, and then calls the setter
  // anyway, so the two must agree. The payload comparison catches changes that a missing signal
  // would hide. The untouched bill is 2 x 245 + 1000 = 1490.
  void boundsRefuseHugeValues() {
    QFETCH(QString, change);
    QFETCH(double, value);
    Cart cart;
    cart.add(product(R"({"id":1,"stock":9,"selling_price":245,"schemes":[{"free_product_id":77}]})"));
    cart.add(simple(2, 1000));
    CartLine* line = cart.lines()[0].get();
    cart.setQty(line, 2);
    const QByteArray before = cart.payload({}).toJson();
    QSignalSpy spy(&cart, &Cart::changed);
    if (change == QLatin1String("qty")) {
      QVERIFY(!cart.qtyFits(line, value));
      cart.setQty(line, value);
    } else if (change == QLatin1String("otherQty")) {
      QVERIFY(!cart.qtyFits(cart.lines()[1].get(), value));
      cart.setQty(cart.lines()[1].get(), value);
    } else if (change == QLatin1String("price")) {
      QVERIFY(!cart.priceFits(line, value));
      QVERIFY(!cart.setPrice(line, value));
    } else if (change == QLatin1String("otherPrice")) {
      QVERIFY(!cart.priceFits(cart.lines()[1].get(), value));
      QVERIFY(!cart.setPrice(cart.lines()[1].get(), value));
    } else if (change == QLatin1String("mrp")) {
      QVERIFY(!Cart::mrpFits(value));
      cart.setMrp(line, value);
    } else if (change == QLatin1String("discount")) {
      QVERIFY(!cart.discountFits(value));
      cart.setBillDiscount(value);
    } else if (change == QLatin1String("gift")) {
      // Quantity 2 leaves a gift free to decline, so the refusal here comes from the amount.
      QVERIFY(!cart.declineGift(line, value));
    }
    QCOMPARE(spy.count(), 0);
    QCOMPARE(cart.payload({}).toJson(), before);
    QCOMPARE(cart.grandTotal(), 1490.0);
  }

  // Within the bounds everything is taken, up to the bound itself.
  void boundsTakeLargeButSaneValues() {
    Cart cart;
    cart.add(simple(1, 1));
    CartLine* line = cart.lines().first().get();
    QVERIFY(cart.qtyFits(line, Cart::kMaxQty));
    cart.setQty(line, Cart::kMaxQty);
    QCOMPARE(line->qty, Cart::kMaxQty);
    cart.setQty(line, 1);
    // False means "not capped" here; the price itself is taken, as the next check shows.
    QVERIFY(!cart.setPrice(line, Cart::kMaxAmount));
    QCOMPARE(line->price, Cart::kMaxAmount);
    QCOMPARE(cart.grandTotal(), Cart::kMaxAmount);
    cart.setBillDiscount(Cart::kMaxAmount);
    QCOMPARE(cart.grandTotal(), 0.0);
    // The bill as a whole is bounded too: one rupee more is refused.
    cart.add(simple(2, 1));
    // The discount has already brought the total to 0, yet the item is refused, so the bound
    // applies to the sum of the lines before the discount.
    QCOMPARE(cart.lines().size(), 1);
  }

  // A product whose own price passes the bound, or a further unit that would, is refused.
  void addRefusedWhenTooLarge() {
    Cart cart;
    QCOMPARE(cart.add(simple(1, 2e9)), AddResult::tooLarge);
    QCOMPARE(cart.add(product(R"({"id":2,"stock":9,"selling_price":1e308})")), AddResult::tooLarge);
    QVERIFY(cart.isEmpty());
    // Two units at half the bound land exactly on it and are accepted; the third would reach one
    // and a half times the bound.
    cart.add(simple(3, Cart::kMaxAmount / 2));
    QCOMPARE(cart.add(simple(3, Cart::kMaxAmount / 2)), AddResult::added);
    QCOMPARE(cart.add(simple(3, Cart::kMaxAmount / 2)), AddResult::tooLarge);
    QCOMPARE(cart.lines().first()->qty, 2.0);
    // A cooling surcharge that would take the line over is refused as well.
    Cart cold;
    // The surcharge would make the price 900,000,000 x 1.5 = 1,350,000,000. setCold is not checked
    // through a return value, so the flag and the price are read back to show that neither moved.
    cold.add(product(R"({"id":4,"stock":9,"selling_price":900000000,"cooling_surcharge_pct":50})"));
    cold.setCold(cold.lines().first().get(), true);
    QVERIFY(!cold.lines().first()->isCold);
    QCOMPARE(cold.lines().first()->price, 9e8);
  }

  // While a checkout holds the cart every change is refused and nothing notifies.
  void lockedCartRefusesEveryChange() {
    Cart cart;
    // The product has an MRP, a cooling surcharge and plenty of stock, so the changes tried below
    // would be valid on an unlocked cart and the lock alone stops them.
    cart.add(product(R"({"id":1,"stock":9,"selling_price":100,"mrp":120,"cooling_surcharge_pct":5})"));
    cart.setBillDiscount(3);
    CartLine* line = cart.lines().first().get();
    const QByteArray before = cart.payload({}).toJson();
    // The key identifies the holder. Zero is reserved for "already locked", so a caller must check
    // for it before treating the cart as its own.
    const quint64 key = cart.lock();
    QVERIFY(key != 0);
    QVERIFY(cart.locked());
    QSignalSpy spy(&cart, &Cart::changed);
    // A second checkout cannot take the cart, nor can a wrong key release it.
    QCOMPARE(cart.lock(), quint64(0));
    cart.unlock(key + 1);
    cart.unlock(0);
    QVERIFY(cart.locked());
    QCOMPARE(cart.add(simple(2, 10)), AddResult::locked);
    QCOMPARE(cart.add(simple(1, 100)), AddResult::locked);
    cart.setQty(line, 5);
    cart.setQty(line, 0);
    cart.remove(line);
    QVERIFY(!cart.addGift(line, scheme(), simple(77, 15)));
    QVERIFY(!cart.declineGift(line, 5));
    cart.setCold(line, true);
    QVERIFY(!cart.setDiscountText(line, QStringLiteral("10%")));
    cart.setMrp(line, 90);
    // False alone proves nothing, since setPrice also returns it for an accepted price that is not
    // capped. The payload comparison below is the real check.
    QVERIFY(!cart.setPrice(line, 50));
    cart.setBillDiscount(9);
    cart.setCustomer(BillCustomer{5, QStringLiteral("Ravi"), QString(), 0, 0});
    cart.clear();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(cart.payload({}).toJson(), before);
    cart.unlock(key);
    // Releasing the lock with the right key emits changed once, although the contents are the
    // same.
    QCOMPARE(spy.count(), 1);
    // A stale key of a released lock does not release the next one.
    const quint64 next = cart.lock();
    QVERIFY(next != 0 && next != key);
    cart.unlock(key);
    QVERIFY(cart.locked());
    cart.unlock(next);
    cart.clear();
    QVERIFY(cart.isEmpty());
  }

  // The grand total is rounded to whole rupees after the discount, and roundOff is the difference:
  // 2 x 60.25 - 20 = 100.5 becomes 101, with 0.5 rounded off. A discount above the subtotal stops
  // the total at 0, and the excess of 30 does not show up as round-off.
  void totals_data() {
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("qty");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<double>("grand");
    QTest::addColumn<double>("roundOff");
    QTest::newRow("half rounds up") << 120.5 << 1.0 << 0.0 << 120.5 << 121.0 << 0.5;
    QTest::newRow("below half rounds down") << 120.49 << 1.0 << 0.0 << 120.49 << 120.0 << -0.49;
    QTest::newRow("bill discount") << 60.25 << 2.0 << 20.0 << 120.5 << 101.0 << 0.5;
    QTest::newRow("discount above subtotal") << 50.0 << 1.0 << 80.0 << 50.0 << 0.0 << 0.0;
  }
  void totals() {
    QFETCH(double, price);
    QFETCH(double, qty);
    QFETCH(double, discount);
    QFETCH(double, subtotal);
    QFETCH(double, grand);
    QFETCH(double, roundOff);
    Cart cart;
    cart.add(simple(1, price, 0, 100));
    cart.setQty(cart.lines().first().get(), qty);
    cart.setBillDiscount(discount);
    QCOMPARE(cart.subtotal(), subtotal);
    QCOMPARE(cart.grandTotal(), grand);
    // A fixed tolerance is used because 120 - 120.49 is not exact in binary, and QCOMPARE's
    // relative comparison is unsuitable around an expected 0.
    QVERIFY(qAbs(cart.roundOff() - roundOff) < 1e-9);
  }

  // Prices include tax: 118 at 18% contains 18 and 105 at 5% contains 5, so the tax is 2 x 18 + 5
  // = 41. Savings are 2 x (130 - 118) = 24; the second line, priced 5 above its MRP, does not
  // reduce them.
  void taxSavingsAndSold() {
    Cart cart;
    cart.add(product(R"({"id":1,"stock":9,"selling_price":118,"mrp":130,"tax_rate":"18"})"));
    cart.add(product(R"({"id":2,"stock":9,"selling_price":105,"mrp":100,"tax_rate":5})"));
    cart.setQty(cart.lines()[0].get(), 2);
    // The gift is product 1 itself, so its unit is added to the two sold and soldQty must give 3
    // for that id.
    cart.addGift(cart.lines()[1].get(), scheme(), product(R"({"id":1,"selling_price":118,"mrp":130,"tax_rate":18})"));
    QCOMPARE(cart.tax(), 2 * 18.0 + 5.0);              // the gift adds nothing
    QCOMPARE(cart.mrpSavings(), 24.0);                 // only lines priced under their MRP
    QCOMPARE(cart.subtotal(), 341.0);
    const QMap<qint64, double> sold = cart.soldQty();  // gifts leave the stock too
    QCOMPARE(sold.value(1), 3.0);
    QCOMPARE(sold.value(2), 1.0);
  }

  void payload() {
    Cart cart;
    cart.add(product(R"({"id":101,"stock":9,"selling_price":"265.00","mrp":"285.00","tax_rate":"5.00"})"));
    CartLine* line = cart.lines().first().get();
    cart.addGift(line, scheme(), product(R"({"id":77,"selling_price":15,"mrp":16,"tax_rate":18})"));
    cart.setBillDiscount(5);
    BillCustomer c;
    c.id = 314;
    cart.setCustomer(c);
    QMap<QString, double> pay;
    pay.insert(QStringLiteral("cash"), 100.125);
    pay.insert(QStringLiteral("upi"), 160.5);
    pay.insert(QStringLiteral("wallet"), 9);  // not sent
    // The comparison is byte for byte, so key order and the ".0" on whole numbers matter; a
    // QJsonObject would sort its keys. The gift is sent with price 0, tax rate 0 and the index of
    // its parent among the items. Payments are rounded to two decimals (100.125 to 100.13), and
    // card and credit, which were not given, are sent as 0.0.
    QCOMPARE(cart.payload(pay).toJson(),
             QByteArray(R"({"items":[)"
                        R"({"id":101,"quantity":1.0,"selling_price":265.0,"mrp":285.0,"discount":0.0,"tax_rate":5.0,"is_free":false,"is_cold":false,"parent_cart_idx":null},)"
                        R"({"id":77,"quantity":1.0,"selling_price":0.0,"mrp":15.0,"discount":0.0,"tax_rate":0.0,"is_free":true,"is_cold":false,"parent_cart_idx":0}],)"
                        R"("customer_id":314,"payments":{"cash":100.13,"card":0.0,"upi":160.5,"credit":0.0},"discount":5.0,)"
                        R"("notes":"","gift_card_no":"","loyalty_points_redeem":0,"carry_bags":[]})"));
    cart.setCustomer(std::nullopt);
    // The key must be present with a null value: a missing key would read as undefined, for which
    // isNull() is false.
    QVERIFY(cart.payload({}).toObject().value(QStringLiteral("customer_id")).isNull());
  }

  // The parent index is worked out from the lines as they stand when the payload is built. The
  // gift's parent starts at index 1 and moves to 0 once the first line is removed.
  void giftParentIndexFollowsCart() {
    Cart cart;
    cart.add(simple(1, 10));
    cart.add(simple(2, 20));
    cart.addGift(cart.lines()[1].get(), scheme(), simple(77, 15));
    cart.remove(cart.lines()[0].get());
    const QJsonArray items = cart.payload({}).toObject().value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[1].toObject().value(QStringLiteral("parent_cart_idx")).toInt(), 0);
  }

  // The fields are read leniently: a numeric phone becomes text with all its digits, money may
  // arrive as text, and an id of 12.9 is cut to 12. An empty object gives id 0 instead of failing.
  void customerJson() {
    const BillCustomer c = BillCustomer::fromJson(
        QJsonDocument::fromJson(R"({"phone":9822012345,"credit_limit":"5000.00","due":"1250.50","name":"Sunita More","id":12.9})").object());
    QCOMPARE(c.id, 12);
    QCOMPARE(c.phone, QStringLiteral("9822012345"));
    QCOMPARE(c.due, 1250.5);
    QCOMPARE(c.toJson().toJson(),
             QByteArray(R"({"id":12,"name":"Sunita More","phone":"9822012345","due":1250.5,"credit_limit":5000})"));
    QCOMPARE(BillCustomer::fromJson({}).id, 0);
  }

  // The model follows the cart without being refreshed by hand. clear() resets lines, discount and
  // customer but emits changed once, so listeners never see a half-cleared cart through separate
  // signals. The total before that is 10 + 20 - 3 = 27, read as a Qt property the way QML would.
  void clearAndLinesModel() {
    Cart cart;
    cart.add(simple(1, 10));
    cart.add(simple(2, 20));
    cart.setBillDiscount(3);
    cart.setCustomer(BillCustomer{5, QStringLiteral("Ravi"), QString(), 0, 0});
    TillLines lines(&cart);
    QAbstractItemModel* model = &lines;
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->data(model->index(1, 0), TillLines::NameRole).toString(), QStringLiteral("Item 2"));
    QCOMPARE(cart.property("grandTotal").toDouble(), 27.0);
    QSignalSpy spy(&cart, &Cart::changed);
    cart.clear();
    QCOMPARE(spy.count(), 1);
    QVERIFY(cart.isEmpty());
    QCOMPARE(cart.billDiscount(), 0.0);
    QVERIFY(!cart.customer());
    QCOMPARE(model->rowCount(), 0);
  }

  // Both carts hold product 1, so a match by product id would wrongly hit b's line. The setters
  // must recognise a line by the object itself.
  void linesOfAnotherCartAreIgnored() {
    Cart a, b;
    a.add(simple(1, 10));
    b.add(simple(1, 10));
    CartLine* foreign = a.lines().first().get();
    QSignalSpy spy(&b, &Cart::changed);
    b.setQty(foreign, 5);
    b.remove(foreign);
    QVERIFY(!b.setPrice(foreign, 1));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(b.lines().first()->qty, 1.0);
  }
};

// This main creates a QCoreApplication without any GUI, which is enough for the cart and its list
// model. The moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestCart)
#include "test_cart.moc"
