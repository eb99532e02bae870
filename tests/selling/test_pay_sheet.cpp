// The pay sheet's checks and texts, and the customer pick's search, without a window.
#include "api/api.h"
#include "data/cart.h"
#include "i18n/i18n.h"
#include "screens/selling/customer_dialog.h"
#include "screens/selling/pay_sheet.h"
#include "support/test_support.h"
#include "test_backend.h"
#include "utils/printer_settings.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

using Payments = QMap<QString, double>;

// The selling price and the MRP are the same figure and the stock is 100, so a caller varies
// nothing but the price.
Product product(double price) {
  QJsonObject json;
  json.insert(QStringLiteral("id"), 1);
  json.insert(QStringLiteral("name"), QStringLiteral("Rice"));
  json.insert(QStringLiteral("selling_price"), price);
  json.insert(QStringLiteral("mrp"), price);
  json.insert(QStringLiteral("stock"), 100);
  return Product(json);
}

// A cart whose subtotal is `subtotal`.
void fill(Cart& cart, double subtotal) {
  // Cleared first, so a cart that was filled before ends with this one line. A price of 1235 then
  // gives a bill of ₹1,235.00, the figure most rows below rest on.
  cart.clear();
  cart.add(product(subtotal));
}

// A pay sheet over a cart whose subtotal is `subtotal`.
struct Sheet {
  // The cart is filled before the sheet gets it, so the sheet starts from a bill that already has
  // its total.
  explicit Sheet(double subtotal) {
    fill(cart, subtotal);
    sheet.setCart(&cart);
  }
  // The order of these members matters. The sheet holds a pointer to the cart, so the cart comes
  // first and is destroyed last; the spy needs a finished sheet to connect to, so it comes after
  // both.
  Cart cart;
  PaySheet sheet;
  QSignalSpy chosen{&sheet, &PaySheet::chosen};
};

}  // namespace

// Lets the test table carry the payment map in a QVariant, for addColumn and QFETCH. The macro
// specialises a global template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Payments)

class TestPaySheet : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The tests compare whole English sentences, so the language must be set before the first of
  // them runs. waitFor turns the event loop until the coroutine has ended.
  void initTestCase() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }

  // The checks of "Complete sale", in their order, with their tolerances.
  void check_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("cash");
    QTest::addColumn<QStringList>("split");  // cash, upi, card, credit
    QTest::addColumn<bool>("customer");
    // An empty error means the input must pass. If it is filled, check() stops after comparing the
    // message, so the payments and received values of those rows are only fillers.
    QTest::addColumn<QString>("error");
    QTest::addColumn<Payments>("payments");
    QTest::addColumn<double>("received");
    const double total = 1235;
    Q_UNUSED(total)
    QTest::newRow("cash, empty field") << "cash" << "" << QStringList() << false << "" << Payments{{"cash", 1235}} << 1235.0;
    QTest::newRow("cash, letters") << "cash" << "abc" << QStringList() << false
                                   << "Enter the cash received as a number." << Payments() << 0.0;
    // Indian grouping has three digits in the last group and two in the groups before it. Two
    // million would be 20,00,000, so this text is refused rather than read as some other amount.
    QTest::newRow("cash, Western grouping") << "cash" << "2,000,000" << QStringList() << false
                                            << "Enter the cash received as a number." << Payments() << 0.0;
    // Blanks count as an empty field, which means that the exact amount was given: received
    // becomes the total of 1235.
    QTest::newRow("cash, blanks only") << "cash" << "   " << QStringList() << false << "" << Payments{{"cash", 1235}}
                                       << 1235.0;
    // Received keeps what was handed over, 2000, while the cash payment stays at the bill's 1235.
    // The difference is change and must not be booked as a payment.
    QTest::newRow("cash, grouped thousands") << "cash" << "2,000" << QStringList() << false << ""
                                             << Payments{{"cash", 1235}} << 2000.0;
    QTest::newRow("cash, grouped lakh with paise") << "cash" << " 1,00,000.50 " << QStringList() << false << ""
                                                   << Payments{{"cash", 1235}} << 100000.5;
    QTest::newRow("cash with change") << "cash" << " 2000 " << QStringList() << false << "" << Payments{{"cash", 1235}} << 2000.0;
    // With the next row this brackets the tolerance: 0.0005 short passes, 0.01 short does not. The
    // received amount stays as typed and is not lifted to the total.
    QTest::newRow("cash 0.0005 short") << "cash" << "1234.9995" << QStringList() << false << ""
                                       << Payments{{"cash", 1235}} << 1234.9995;
    QTest::newRow("cash 0.01 short") << "cash" << "1234.99" << QStringList() << false
                                     << "The cash received is less than the bill." << Payments() << 0.0;
    // The 5 left in the cash field is far below the bill, yet UPI mode does not look at it.
    // Received is then simply the total.
    QTest::newRow("upi") << "upi" << "5" << QStringList() << false << "" << Payments{{"upi", 1235}} << 1235.0;
    QTest::newRow("card") << "card" << "" << QStringList() << false << "" << Payments{{"card", 1235}} << 1235.0;
    QTest::newRow("credit without a customer")
        << "credit" << "" << QStringList() << false
        << "Choose the customer for a credit (udhaar) sale — a walk-in sale cannot be on credit." << Payments() << 0.0;
    QTest::newRow("credit with a customer") << "credit" << "" << QStringList() << true << ""
                                            << Payments{{"credit", 1235}} << 1235.0;
    // 600 + 634.60 = 1234.60, which is 0.40 under the bill and is accepted. The parts stay as
    // typed, without topping one up, while received is the full 1235. Empty parts appear in the
    // map as 0.
    QTest::newRow("split 0.40 short, as typed")
        << "split" << "" << QStringList{"600", "634.60", "", ""} << false << ""
        << Payments{{"cash", 600}, {"upi", 634.6}, {"card", 0}, {"credit", 0}} << 1235.0;
    // 1000 + 235.50 = 1235.50, so a difference of exactly 0.50 still passes. The unreadable "x"
    // counts as 0, and with no credit left in the split no customer is needed.
    QTest::newRow("split 0.50 over") << "split" << "" << QStringList{"1000", "", "235.50", "x"} << false << ""
                                     << Payments{{"cash", 1000}, {"upi", 0}, {"card", 235.5}, {"credit", 0}} << 1235.0;
    // One paisa more than the row above: 1235.51 is 0.51 over, and the message names both sums.
    QTest::newRow("split 0.51 over") << "split" << "" << QStringList{"1000", "", "235.51", ""} << false
                                     << "The parts add up to ₹1,235.51 — the bill is ₹1,235.00" << Payments() << 0.0;
    // 1300 - 65 = 1235, so the sum is right and only the check on the sign can refuse this input.
    QTest::newRow("split part below zero") << "split" << "" << QStringList{"1300", "-65", "", ""} << false
                                           << "A part of a split payment cannot be below zero." << Payments() << 0.0;
    // 235 + 1000 = 1235 fits the bill, so the refusal can come only from a credit part above zero
    // with no customer chosen.
    QTest::newRow("split credit without a customer")
        << "split" << "" << QStringList{"235", "", "", "1000"} << false
        << "Choose the customer for a credit (udhaar) sale — a walk-in sale cannot be on credit." << Payments() << 0.0;
  }
  void check() {
    QFETCH(QString, mode);
    QFETCH(QString, cash);
    QFETCH(QStringList, split);
    QFETCH(bool, customer);
    QFETCH(QString, error);
    QFETCH(Payments, payments);
    QFETCH(double, received);
    pay_sheet::PayInput in;
    in.mode = mode;
    in.total = 1235;
    in.cash = cash;
    // The texts are matched to the modes by position, so the rows must list them in the order of
    // kSplitModes. Rows of other modes have an empty list and leave the map empty.
    for (int i = 0; i < split.size(); ++i)
      in.split.insert(pay_sheet::kSplitModes.at(i), split.at(i));
    in.hasCustomer = customer;
    // The result holds either a message or a PayChoice, so the alternative is checked before it is
    // read.
    const auto result = pay_sheet::check(in);
    if (!error.isEmpty()) {
      QVERIFY(std::holds_alternative<QString>(result));
      QCOMPARE(std::get<QString>(result), error);
      return;
    }
    QVERIFY(std::holds_alternative<PayChoice>(result));
    const PayChoice& choice = std::get<PayChoice>(result);
    // Maps are equal only if their keys are too, so a split must hold all four modes, even those
    // with 0.
    QCOMPARE(choice.payments, payments);
    QCOMPARE(choice.received, received);
  }

  // Typed amounts: decimals, and digits grouped the Indian way.
  void readAmount_data() {
    QTest::addColumn<QString>("typed");
    // The marker works because no row types a negative amount: readAmount() compares has_value()
    // with value >= 0.
    QTest::addColumn<double>("value");  // -1: unreadable
    QTest::newRow("plain") << "2000" << 2000.0;
    QTest::newRow("thousands") << "2,000" << 2000.0;
    QTest::newRow("ten thousands") << "20,000" << 20000.0;
    QTest::newRow("a lakh") << "1,00,000" << 100000.0;
    QTest::newRow("ten lakh with paise") << "10,00,000.25" << 1000000.25;
    // The last group must have three digits. Dropping the comma would turn a slip of the finger
    // into 2000.
    QTest::newRow("a group of two last") << "20,00" << -1.0;
    // This is the Western way to write a lakh; the group before the last may have two digits at
    // most, as in 1,00,000.
    QTest::newRow("a group of three first") << "100,000" << -1.0;
    QTest::newRow("a comma at the end") << "2000," << -1.0;
    QTest::newRow("a decimal comma") << "12,5" << -1.0;
    QTest::newRow("letters") << "2k" << -1.0;
  }
  void readAmount() {
    QFETCH(QString, typed);
    QFETCH(double, value);
    const std::optional<double> read = pay_sheet::readAmount(typed);
    QCOMPARE(read.has_value(), value >= 0);
    if (read)
      QCOMPARE(*read, value);
  }

  // Cash that cannot be read shows its message under the field and holds "Complete sale" back.
  void unreadableCash() {
    Sheet s(1235);
    PaySheet& sheet = s.sheet;
    // The grouped text is read as 2000, so the change is 2000 - 1235 = 765.
    sheet.setCashText(QStringLiteral("2,000"));
    QCOMPARE(sheet.cashError(), QString());
    QCOMPARE(sheet.changeText(), QStringLiteral("Change to give: ₹765.00"));
    QVERIFY(sheet.canPay());

    sheet.setCashText(QStringLiteral("2.000,00"));
    QCOMPARE(sheet.cashError(), QStringLiteral("Enter the cash received as a number."));
    QCOMPARE(sheet.changeText(), QString());
    QVERIFY(!sheet.canPay());
    // go() checks again for itself: it returns false and emits nothing, even if it is called while
    // the button should be held back.
    QVERIFY(!sheet.go());
    QCOMPARE(s.chosen.size(), 0);

    // Another mode does not read the cash field.
    sheet.setMode(QStringLiteral("upi"));
    QCOMPARE(sheet.cashError(), QString());
    QVERIFY(sheet.canPay());
    // The unreadable text was kept while UPI was chosen, so coming back to cash blocks the sale
    // again until the field is emptied.
    sheet.setMode(QStringLiteral("cash"));
    QVERIFY(!sheet.canPay());
    sheet.setCashText(QString());
    QVERIFY(sheet.canPay());
    QVERIFY(sheet.go());
    // The emptied field counts as the exact amount.
    QCOMPARE(sheet.choice().value<PayChoice>().received, 1235.0);
  }

  // Follows one sheet through its texts. The steps build on each other: the discount, the customer
  // and the mode set in one step are still in force in the next.
  void sheetTexts() {
    Cart cart;
    // 1235.40 - 12.50 = 1222.90, which is rounded to the whole rupee 1223, hence a round off of
    // 0.10. The discount is set before setCart(), because the field takes its first text from
    // there.
    fill(cart, 1235.40);
    cart.setBillDiscount(12.5);
    PaySheet sheet;
    sheet.setCart(&cart);
    // The field starts with the cart's bill discount.
    QCOMPARE(sheet.discountText(), QStringLiteral("12.50"));
    QCOMPARE(sheet.totalText(), QStringLiteral("₹1,223.00"));
    QCOMPARE(sheet.roundOffText(), QStringLiteral("Round off ₹0.10"));
    // Typing replaces the bill discount; letters make it 0.
    sheet.setDiscountText(QStringLiteral("0"));
    // Without a discount 1235.40 goes down to 1235, so the round off is negative.
    QCOMPARE(sheet.roundOffText(), QStringLiteral("Round off -₹0.40"));
    sheet.setDiscountText(QStringLiteral("abc"));
    QCOMPARE(cart.billDiscount(), 0.0);
    sheet.setDiscountText(QStringLiteral("0.40"));
    QCOMPARE(sheet.roundOffText(), QString());  // already whole
    sheet.setDiscountText(QString());

    QCOMPARE(sheet.customerName(), QStringLiteral("Walk-in customer"));
    QCOMPARE(sheet.customerAction(), QStringLiteral("Choose"));
    BillCustomer c;
    c.id = 7001;
    c.name = QStringLiteral("Ramesh Gupta");
    c.due = 450;
    c.creditLimit = 5000;
    // The customer is set on the cart and not on the sheet, which shows that the sheet's customer
    // texts follow the cart.
    cart.setCustomer(c);
    QCOMPARE(sheet.customerLine(), QStringLiteral("owes ₹450.00 · limit ₹5,000.00"));
    QCOMPARE(sheet.customerAction(), QStringLiteral("Change"));

    sheet.setCashText(QStringLiteral("2000"));
    QCOMPARE(sheet.changeText(), QStringLiteral("Change to give: ₹765.00"));
    QCOMPARE(sheet.confirmText(), QStringLiteral("Complete sale · ₹1,235.00"));
    sheet.setMode(QStringLiteral("card"));
    QCOMPARE(sheet.changeText(), QString());

    // The UPI panel: the total in UPI mode, the UPI part in split mode while above 0.
    sheet.setMode(QStringLiteral("upi"));
    QVERIFY(sheet.showUpi());
    QCOMPARE(sheet.upiAmount(), 1235.0);
    sheet.setMode(QStringLiteral("split"));
    // The UPI part is still empty here, so there is nothing to ask for and the panel stays hidden.
    QVERIFY(!sheet.showUpi());
    sheet.setSplitText(QStringLiteral("upi"), QStringLiteral("300"));
    QVERIFY(sheet.showUpi());
    QCOMPARE(sheet.upiAmount(), 300.0);
  }

  // The message of a refused go() is held apart from cashError(). Typing leaves it in place;
  // choosing a mode removes it.
  void errorStaysUntilAModeIsChosen() {
    Sheet s(100);
    PaySheet& sheet = s.sheet;
    QSignalSpy& chosen = s.chosen;
    sheet.setMode(QStringLiteral("credit"));
    QVERIFY(!sheet.go());
    QVERIFY(!sheet.error().isEmpty());
    sheet.setCashText(QStringLiteral("5"));
    QVERIFY(!sheet.error().isEmpty());
    sheet.setMode(QStringLiteral("cash"));
    QVERIFY(sheet.error().isEmpty());
    // The 5 typed above would be less than the bill of 100 and would refuse the sale, so the field
    // is emptied first.
    sheet.setCashText(QString());
    QVERIFY(sheet.go());
    QCOMPARE(chosen.size(), 1);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as the
    // start of another macro argument.
    QCOMPARE(sheet.choice().value<PayChoice>().payments, (Payments{{"cash", 100}}));
    // While a checkout runs, "Complete sale" does nothing.
    sheet.setBusy(true);
    QVERIFY(!sheet.go());
    QCOMPARE(chosen.size(), 1);
  }

  // The tick shows only while the shop-printer switch is on, as it is held now.
  void noReceiptTick() {
    Cart cart;
    fill(cart, 100);
    PaySheet sheet;
    sheet.setCart(&cart);
    PrinterSettings& settings = printer::settings();
    QCoro::waitFor(settings.setShopAuto(false));
    // The tick is set while the switch is off and never set again. It has no effect on the first
    // choice but does count in the second, so the sheet keeps it and weighs it against the switch
    // at each go().
    sheet.setNoReceipt(true);
    QVERIFY(!sheet.offerNoReceipt());
    QVERIFY(sheet.go());
    QVERIFY(!sheet.choice().value<PayChoice>().noReceipt);
    QCoro::waitFor(settings.setShopAuto(true));
    QVERIFY(sheet.offerNoReceipt());
    QVERIFY(sheet.go());
    QVERIFY(sheet.choice().value<PayChoice>().noReceipt);
    // The settings object is reached through a global function and outlives this test, so the
    // switch is put back to off.
    QCoro::waitFor(settings.setShopAuto(false));
  }

  // The customer search: 350 ms after the last change, only the latest answer counts.
  void customerSearch() {
    TestBackend backend;
    Api api(backend.baseUrl(), backend.caCertificates());
    api.setToken(backend.issueToken(QStringLiteral("ravi")));
    const QString path = QStringLiteral("/api/v1/store/customers");
    CustomerDialog dialog;
    dialog.setApi(&api);

    QElapsedTimer sinceTyping;
    sinceTyping.start();
    // The three calls come in one go, without the event loop running between them. Each restarts
    // the wait, so only "ram" reaches the backend.
    dialog.search(QStringLiteral("r"));
    dialog.search(QStringLiteral("ra"));
    dialog.search(QStringLiteral("ram"));
    QTRY_COMPARE(backend.requests(path).size(), 1);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(sinceTyping.elapsed() >= CustomerDialog::kDebounceMs * 95 / 100, "the search did not wait 350 ms");
    QTRY_COMPARE(dialog.results().size(), 2);
    // Counted again once the answer is in, so a late request for "r" or "ra" would show up.
    QCOMPARE(backend.requests(path).size(), 1);
    QCOMPARE(backend.requests(path).first().queryValue(QStringLiteral("q")), QStringLiteral("ram"));
    QVERIFY(dialog.message().isEmpty());
    const QVariantMap first = dialog.resultRows().first().toMap();
    QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Ramesh Gupta"));
    QCOMPARE(first.value(QStringLiteral("detail")).toString(), QStringLiteral("9822011223 · owes ₹450.00"));
    QCOMPARE(dialog.customerAt(0).toMap().value(QStringLiteral("id")).toInt(), 7001);
    // An id of 0 stands for the walk-in customer, as opposed to a found one such as 7001.
    QCOMPARE(dialog.walkIn().toMap().value(QStringLiteral("id")).toInt(), 0);

    // Nobody: the message; one character: no request, no results, the message stays.
    dialog.search(QStringLiteral("zq"));
    QTRY_COMPARE(dialog.message(), QStringLiteral("No customer found."));
    QVERIFY(dialog.results().isEmpty());
    dialog.search(QStringLiteral("z"));
    // Longer than the 350 ms wait, so a request that was wrongly planned would have gone out by
    // now. The two counted are "ram" and "zq".
    QTest::qWait(450);
    QCOMPARE(backend.requests(path).size(), 2);
    QCOMPARE(dialog.message(), QStringLiteral("No customer found."));

    // Offline: the message, the earlier results stay.
    dialog.search(QStringLiteral("sun"));
    QTRY_COMPARE(dialog.results().size(), 1);
    backend.setRefuseConnections(true);
    dialog.search(QStringLiteral("far"));
    QTRY_COMPARE(dialog.message(), QStringLiteral("Choosing a customer needs the internet."));
    QCOMPARE(dialog.results().size(), 1);
    backend.setRefuseConnections(false);

    // A late failure of an earlier search does not overwrite the latest answer.
    api.setStallTimeout(900);
    // The fault is good for one request: "ramesh" gets no answer, and "farida" after it is
    // answered normally.
    backend.setFault(path, BackendFault::stall(), 1);
    const int asked = int(backend.requests(path).size());
    dialog.search(QStringLiteral("ramesh"));
    // The first request must have reached the backend before the next search starts. Otherwise the
    // wait would swallow "ramesh" and there would be no late failure to test.
    QTRY_COMPARE(backend.requests(path).size(), asked + 1);
    dialog.search(QStringLiteral("farida"));
    QTRY_COMPARE(dialog.results().first().name, QStringLiteral("Farida Shaikh"));
    QVERIFY(dialog.message().isEmpty());
    QTest::qWait(1200);  // the stalled search has failed by now
    QVERIFY(dialog.message().isEmpty());
    QCOMPARE(dialog.results().first().name, QStringLiteral("Farida Shaikh"));

    // Closed: a pending search never runs.
    dialog.search(QStringLiteral("sunita"));
    dialog.close();
    QTest::qWait(450);
    // The two are "ramesh" and "farida"; "sunita" was still waiting when the dialog closed.
    QCOMPARE(backend.requests(path).size(), asked + 2);
  }
};

// Supplies main() with an application object and its event loop. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPaySheet)
#include "test_pay_sheet.moc"
