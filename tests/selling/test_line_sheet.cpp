// The line sheet's controller: each field acts when submitted, through the cart.
#include "data/cart.h"
#include "data/catalog.h"
#include "i18n/i18n.h"
#include "screens/selling/line_sheet.h"
#include "support/fake_platform.h"
#include "support/test_support.h"
#include "ui/ask_dialogs.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

// Every product has 24 in stock and 5% tax, which the expected info line in texts() relies on. An
// MRP of 0 stands for a product without one, as the discount and price-bound rows use it.
QJsonObject product(qint64 id, double price, double mrp) {
  QJsonObject p;
  p.insert(QStringLiteral("id"), id);
  p.insert(QStringLiteral("name"), QStringLiteral("Item %1").arg(id));
  p.insert(QStringLiteral("selling_price"), price);
  p.insert(QStringLiteral("mrp"), mrp);
  p.insert(QStringLiteral("stock"), 24);
  p.insert(QStringLiteral("tax_rate"), QStringLiteral("5.00"));
  return p;
}

// The amounts go in as text with two decimals, so 12 becomes "12.00". Name, MRP and cost are
// enough to build a gift line when the catalogue lacks the product.
QJsonObject scheme(qint64 freeId, const QString& name, double mrp, double cost) {
  QJsonObject s;
  s.insert(QStringLiteral("free_product_id"), freeId);
  s.insert(QStringLiteral("free_product_name"), name);
  s.insert(QStringLiteral("free_product_mrp"), QString::number(mrp, 'f', 2));
  s.insert(QStringLiteral("free_product_cost"), QString::number(cost, 'f', 2));
  s.insert(QStringLiteral("scheme_name"), QStringLiteral("Buy one, get one"));
  return s;
}

// A cart with one line of `json`, and a catalogue that knows product 9.
struct Sheet {
  // The order matters: the cache must be in the preferences before the catalogue loads, and the
  // cart needs its line before the sheet is made over it. The cached scope and the loaded one are
  // the same "s".
  explicit Sheet(const QJsonObject& json) : catalog(&prefs) {
    QJsonObject gift = product(9, 12, 12);
    gift.insert(QStringLiteral("name"), QStringLiteral("Gift Soap"));
    QJsonObject cache;
    cache.insert(QStringLiteral("scope"), QStringLiteral("s"));
    cache.insert(QStringLiteral("products"), QJsonArray{json, gift});
    prefs.values.insert(Catalog::kCacheKey, QString::fromUtf8(QJsonDocument(cache).toJson()));
    QCoro::waitFor(catalog.load(QStringLiteral("s")));
    cart.add(Product(json));
    sheet = std::make_unique<LineSheet>(&cart, &catalog, cart.lines().first());
  }
  // Needs a line in the cart: taking the first of an empty list is an error, so don't call it
  // after the cart was emptied.
  CartLine* line() const { return cart.lines().first().get(); }

  // Declaration order is part of the setup: the catalogue is constructed with a pointer to the
  // preferences, and the sheet, declared last, is destroyed before the cart and catalogue it
  // points to.
  MemoryPreferences prefs;
  Catalog catalog;
  Cart cart;
  std::unique_ptr<LineSheet> sheet;
};

}  // namespace

// Each test builds its own Sheet, so carts and notes never carry over. Only the language and the
// dialog presenter are shared between tests.
class TestLineSheet : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The expected notes and titles are compared as English text.
  void initTestCase() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }
  // A failed check leaves its test early, so the presenter is dropped here; otherwise one that
  // captured a test's local by reference could outlive it.
  void cleanup() { ask::setPresenter({}); }

  // The last four columns are the state after the final step, not after each one. The discount
  // column is what remains in that field: empty once the input was dealt with, the typed text
  // where it was not.
  void submits_data() {
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<QStringList>("steps");  // "field=text", in order
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("discountField");
    // The base price is 100 and the tier gives 90 from a quantity of 2, so 2.5 falls in the tier
    // while an unreadable quantity leaves 1 at 100.
    QJsonObject tiers = product(2, 100, 120);
    tiers.insert(QStringLiteral("qty_prices"), QJsonArray{QJsonObject{{"min_qty", 2}, {"price", "90.00"}}});
    QTest::newRow("quantity 2.5 reprices by its tier") << tiers << QStringList{"qty=2.5"} << "90.00" << "2.5" << "" << "";
    QTest::newRow("unreadable quantity: nothing") << tiers << QStringList{"qty=abc"} << "100.00" << "1" << "" << "";
    QTest::newRow("price above the MRP is capped, then a lower one clears the note")
        << product(1, 80, 100) << QStringList{"price=120"} << "100.00" << "1"
        << "Sales price cannot be more than the MRP." << "";
    // 120 is capped to the MRP of 100 and leaves the note; 90 then fits under it and takes the
    // note away.
    QTest::newRow("the note goes with a price that was not capped")
        << product(1, 80, 100) << QStringList{"price=120", "price=90"} << "90.00" << "1" << "" << "";
    QTest::newRow("MRP below the price lowers the price") << product(1, 80, 100) << QStringList{"mrp=75"} << "75.00" << "1"
                                                          << "" << "";
    // Discounts: 10% of 250 is 25, which leaves 225.
    QTest::newRow("10% off 250") << product(3, 250, 250) << QStringList{"disc=10%"} << "225.00" << "1" << "" << "";
    QTest::newRow("rupee sign and a space") << product(3, 250, 250) << QStringList{"disc=₹ 20"} << "230.00" << "1" << ""
                                            << "";
    QTest::newRow("a minus sign is dropped") << product(3, 250, 250) << QStringList{"disc=-20"} << "230.00" << "1" << ""
                                             << "";
    // 150% of 250 would be 375 off; the price stops at 0 instead of going to -125.
    QTest::newRow("150% gives 0") << product(3, 250, 250) << QStringList{"disc=150%"} << "0.00" << "1" << "" << "";
    // The discount counts from the MRP, not from the current price: with nothing off, 200 goes up
    // to 250.
    QTest::newRow("an empty discount sets the MRP") << product(3, 200, 250) << QStringList{"disc="} << "250.00" << "1"
                                                    << "" << "";
    QTest::newRow("letters: refused, the text stays") << product(3, 200, 250) << QStringList{"disc=abc"} << "200.00"
                                                      << "1" << "" << "abc";
    // Without an MRP there is nothing to take the discount from, so the price stays at 50.
    QTest::newRow("MRP 0: nothing, the text stays") << product(4, 50, 0) << QStringList{"disc=10"} << "50.00" << "1"
                                                    << "" << "10";
    // Values whose line or bill would pass the cart's bounds: refused with a note, the field back.
    const QString tooLarge = QStringLiteral("Too large for one bill.");
    // 1e307 still fits in a double, so it reads as a number and it is the bound that has to refuse
    // it.
    QTest::newRow("quantity 1e307") << product(1, 80, 100) << QStringList{"qty=1e307"} << "80.00" << "1" << tooLarge << "";
    QTest::newRow("quantity over 10 lakh") << product(1, 80, 100) << QStringList{"qty=1000001"} << "80.00" << "1"
                                           << tooLarge << "";
    // The quantity alone is within 10 lakh, but 50000 × 50000 is 250 crore, so this row reaches
    // the bound on the amount.
    QTest::newRow("quantity times price over 100 crore") << product(4, 50000, 0) << QStringList{"qty=50000"}
                                                         << "50000.00" << "1" << tooLarge << "";
    // The MRP is 0 so that the price is not simply capped to it, as 120 was to 100 above.
    QTest::newRow("price 1e307") << product(4, 50, 0) << QStringList{"price=1e307"} << "50.00" << "1" << tooLarge << "";
    QTest::newRow("MRP 1e12") << product(1, 80, 100) << QStringList{"mrp=1e12"} << "80.00" << "1" << tooLarge << "";
    // The quantity of 3 is taken, yet the note from the refused 1e307 remains: an accepted
    // quantity does not clear it, an uncapped price does.
    QTest::newRow("a sane change after a refusal clears nothing but works")
        << product(1, 80, 100) << QStringList{"qty=1e307", "qty=3"} << "80.00" << "3" << tooLarge << "";
  }
  // All steps of a row go to one sheet, so a later step meets the note and price left by the
  // earlier one.
  void submits() {
    QFETCH(QJsonObject, json);
    QFETCH(QStringList, steps);
    QFETCH(QString, price);
    QFETCH(QString, qty);
    QFETCH(QString, note);
    QFETCH(QString, discountField);
    Sheet s(json);
    for (const QString& step : steps) {
      const QString field = step.section(QLatin1Char('='), 0, 0);
      // Takes everything after the first "=", so "disc=" submits an empty text.
      const QString text = step.section(QLatin1Char('='), 1);
      // Any field name other than qty, price and mrp ends up as a discount, so a misspelt one in a
      // row would not be reported.
      if (field == QLatin1String("qty"))
        s.sheet->submitQty(text);
      else if (field == QLatin1String("price"))
        s.sheet->submitPrice(text);
      else if (field == QLatin1String("mrp"))
        s.sheet->submitMrp(text);
      else
        s.sheet->submitDiscount(text);
    }
    QCOMPARE(s.sheet->priceText(), price);
    QCOMPARE(s.sheet->qtyText(), qty);
    QCOMPARE(s.sheet->note(), note);
    QCOMPARE(s.sheet->discountText(), discountField);
  }

  // While a checkout holds the cart, every edit is refused with a note and the sheet stays.
  void lockedCartRefusesEdits() {
    // The product has a scheme and a cooling charge so that giving a gift and setting it cold
    // would really change an unlocked cart.
    QJsonObject json = product(5, 100, 120);
    json.insert(QStringLiteral("schemes"), QJsonArray{scheme(9, QStringLiteral("Gift Soap"), 12, 5)});
    json.insert(QStringLiteral("is_freeze_item"), true);
    json.insert(QStringLiteral("cooling_surcharge_pct"), 5);
    Sheet s(json);
    // Taken before the lock, as the baseline that the cart must still match after each edit.
    const QByteArray payload = s.cart.payload({}).toJson();
    QVERIFY(s.cart.lock() != 0);
    QSignalSpy closed(s.sheet.get(), &LineSheet::closeRequested);
    const QString locked = QStringLiteral("Wait — this bill is being sent. The cart can change once it is done.");
    // Quantity 0 and remove are included because on an unlocked cart they empty it and close the
    // sheet; here they must do neither.
    const std::function<void()> edits[] = {
        [&] { s.sheet->submitQty(QStringLiteral("3")); },    [&] { s.sheet->submitQty(QStringLiteral("0")); },
        [&] { s.sheet->submitPrice(QStringLiteral("90")); }, [&] { s.sheet->submitMrp(QStringLiteral("110")); },
        [&] { s.sheet->submitDiscount(QStringLiteral("10%")); }, [&] { s.sheet->setCold(true); },
        [&] { s.sheet->give(0); },                            [&] { s.sheet->remove(); },
    };
    QSignalSpy told(s.sheet.get(), &LineSheet::changed);  // the cart, locked, does not notify
    for (const auto& edit : edits) {
      // Counted per edit: the note has the same text each time, and the sheet must still signal
      // every refusal.
      const int before = told.size();
      edit();
      QCOMPARE(told.size(), before + 1);
      QCOMPARE(s.sheet->note(), locked);
      QCOMPARE(s.cart.payload({}).toJson(), payload);
    }
    QCOMPARE(closed.size(), 0);
    QCOMPARE(s.sheet->qtyText(), QStringLiteral("1"));
    QCOMPARE(s.sheet->priceText(), QStringLiteral("100.00"));
  }

  void quantityZeroRemovesAndCloses() {
    QJsonObject json = product(5, 100, 100);
    json.insert(QStringLiteral("schemes"), QJsonArray{scheme(9, QStringLiteral("Gift Soap"), 12, 5)});
    Sheet s(json);
    // With a quantity of 1 one gift is allowed, so the cart now holds the sold line and its gift.
    // Quantity 0 must take both away, not leave a gift without its sale.
    s.sheet->give(0);
    QCOMPARE(s.cart.lines().size(), 2);
    QSignalSpy closed(s.sheet.get(), &LineSheet::closeRequested);
    s.sheet->submitQty(QStringLiteral("0"));
    QVERIFY(s.cart.isEmpty());
    QCOMPARE(closed.size(), 1);
    QVERIFY(!s.sheet->alive());
  }

  // The cost of 238.50 is above the price of 100, which brings up the below-cost warning. The 5%
  // cooling charge makes 100 into 105, still under the MRP of 110.
  void texts() {
    QJsonObject json = product(6, 100, 110);
    json.insert(QStringLiteral("purchase_price"), QStringLiteral("238.50"));
    json.insert(QStringLiteral("is_freeze_item"), true);
    json.insert(QStringLiteral("cooling_surcharge_pct"), QStringLiteral("5.00"));
    Sheet s(json);
    QCOMPARE(s.sheet->infoLine(), QStringLiteral("stock 24 · GST 5% · cost ₹238.50"));
    QCOMPARE(s.sheet->belowCostText(), QStringLiteral("Selling below cost: ₹100.00 < ₹238.50"));
    QVERIFY(s.sheet->showCold());
    QCOMPARE(s.sheet->coldLine(), QStringLiteral("+5% cooling charge"));
    s.sheet->setCold(true);
    QVERIFY(s.line()->isCold);
    QCOMPARE(s.sheet->priceText(), QStringLiteral("105.00"));
  }

  // Gifts: from the catalogue or from the scheme alone; money off instead counts as one.
  void gifts() {
    // Index 0 is the soap, which the catalogue knows, and index 1 the spoon, which it does not.
    // The allowance follows the quantity and is shared by both schemes: one unit gives 0/1, not
    // 0/2.
    QJsonObject json = product(7, 100, 100);
    json.insert(QStringLiteral("schemes"), QJsonArray{scheme(9, QStringLiteral("Gift Soap"), 12, 5),
                                                      scheme(999, QStringLiteral("Steel Spoon"), 15, 6)});
    Sheet s(json);
    QCOMPARE(s.sheet->schemeRows().size(), 2);
    QCOMPARE(s.sheet->giftsTitle(), QStringLiteral("🎁 Free gifts 0/1"));
    s.sheet->submitQty(QStringLiteral("2"));

    s.sheet->give(1);  // not in the catalogue: made from the scheme
    const CartLine* spoon = s.cart.lines().last().get();
    QVERIFY(spoon->isFree);
    QCOMPARE(spoon->product.name(), QStringLiteral("Steel Spoon"));
    QCOMPARE(spoon->mrp, 15.0);

    // "Money off instead": the dialog starts with the cost; its answer goes off the bill.
    QString asked;
    // Stands in for the dialog on screen: it records what would be shown, then answers 4, below
    // the suggested cost of 5.
    ask::setPresenter([&asked](QObject*, AskDialog* dialog) {
      auto* number = qobject_cast<AskNumber*>(dialog);
      asked = dialog->title() + QStringLiteral(" | ") + number->message() + QStringLiteral(" | ") + number->initialText();
      dialog->accept(QStringLiteral("4"));
    });
    s.sheet->moneyOff(0);
    // Polled, since moneyOff() is not waited for here and its answer may reach the cart later.
    QTRY_COMPARE(s.cart.billDiscount(), 4.0);
    QCOMPARE(asked, QStringLiteral("Money off instead of Gift Soap | MRP ₹12.00 — give less than the MRP; you keep the item to sell. | 5.00"));
    // The spoon is one and the money off the other, which uses up the allowance for a quantity of
    // 2.
    QCOMPARE(s.sheet->giftsTitle(), QStringLiteral("🎁 Free gifts 2/2"));
    QVERIFY(s.sheet->note().isEmpty());

    // All given: the note, for "Give" and for "Money off instead" alike.
    s.sheet->give(0);
    QCOMPARE(s.sheet->note(), QStringLiteral("All the gifts for this quantity are given — add more to give more."));
    // Clears the note first, so the next check proves that moneyOff() set it again by itself.
    s.sheet->submitPrice(QStringLiteral("90"));  // a price that was not capped clears it
    QVERIFY(s.sheet->note().isEmpty());
    s.sheet->moneyOff(1);
    QTRY_COMPARE(s.sheet->note(), QStringLiteral("All the gifts for this quantity are given — add more to give more."));
    QCOMPARE(s.cart.billDiscount(), 4.0);

    // An answer of 0 or a cancel: nothing, no note.
    s.sheet->submitQty(QStringLiteral("3"));
    s.sheet->submitPrice(QStringLiteral("90"));
    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->accept(QStringLiteral("0")); });
    s.sheet->moneyOff(0);
    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->cancel(); });
    s.sheet->moneyOff(0);
    // Nothing is expected to change, so there is no condition to poll for; the wait gives a late
    // change time to show up.
    QTest::qWait(50);
    QCOMPARE(s.cart.billDiscount(), 4.0);
    QVERIFY(s.sheet->note().isEmpty());
  }

  // Removing the line has the same end as quantity 0: an empty cart and exactly one request to
  // close.
  void removeClosesTheSheet() {
    Sheet s(product(8, 10, 10));
    QSignalSpy closed(s.sheet.get(), &LineSheet::closeRequested);
    s.sheet->remove();
    QVERIFY(s.cart.isEmpty());
    QCOMPARE(closed.size(), 1);
  }
};

QTEST_MAIN(TestLineSheet)
#include "test_line_sheet.moc"
