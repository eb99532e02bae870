// The road of one sale through the real screens, offscreen, against the HTTPS test
// backend: scan, line sheet, pay sheet, checkout, sale-complete page.
#include "data/cart.h"
#include "i18n/i18n.h"
#include "screens/selling/till_hits.h"
#include "screens/selling/till_screen.h"
#include "support/test_support.h"
#include "support/view_rig.h"
#include "till_rig.h"

#include <QJsonObject>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>

using test_support::ViewRig;

namespace {

// Sells goods on the till screen as a cashier would, typing and tapping on items found by object
// name, then checks both the texts shown and the sale the backend received. Each test builds its
// own TillRig, with the app, catalog, bill queue and backend, and then a ViewRig that shows the
// host QML on top of it. Results that come through the event loop are awaited with the QTRY
// macros, and the plain checks after them read what has settled by then. The posted sale is
// compared as whole JSON text built by expectedSale and the item helpers, so a moved key or a
// changed number format also fails.
const QString kHost = QStringLiteral("tests/selling/TillHost.qml");

// Must match the English text on the sale-complete page word for word.
const QString kNoInternet =
    QStringLiteral("No internet just now. It is sent by itself when the phone is online, and gets its bill number then.");

// Builds the full body a sale should have from the parts that differ between tests. The items,
// customer and payments are ready JSON text, so a walk-in customer is passed as the bare word null
// and not as a quoted string.
QString expectedSale(const QByteArray& body, const QString& items, const QString& customer, const QString& payments) {
  // The client_uid has no value known beforehand, so it is read out of the body under test and put
  // back into the expected text. What is checked is its place and its form of 16 lower-case hex
  // digits.
  static const QRegularExpression uid(QStringLiteral("\"client_uid\":\"([0-9a-f]{16})\""));
  const QString found = uid.match(QString::fromUtf8(body)).captured(1);
  // made_at is a fixed moment, so these comparisons hold only while the rig's clock stands there
  // when the sale is made.
  return QStringLiteral("{\"items\":[") + items + QStringLiteral("],\"customer_id\":") + customer +
         QStringLiteral(",\"payments\":") + payments +
         QStringLiteral(",\"discount\":0.0,\"notes\":\"\",\"gift_card_no\":\"\",\"loyalty_points_redeem\":0,\"carry_bags\":[],"
                        "\"client_uid\":\"") +
         found + QStringLiteral("\",\"made_at\":\"2026-12-17T06:30:00.000Z\"}");
}

// The .0 is part of the pattern, so 3 becomes 3.0, the way whole numbers look in the posted body.
// Only whole quantities can be written this way.
QString item101(int qty) {
  return QStringLiteral("{\"id\":101,\"quantity\":%1.0,\"selling_price\":265.0,\"mrp\":285.0,\"discount\":0.0,\"tax_rate\":5.0,"
                        "\"is_free\":false,\"is_cold\":false,\"parent_cart_idx\":null}")
      .arg(qty);
}

QString item119(int qty) {
  return QStringLiteral("{\"id\":119,\"quantity\":%1.0,\"selling_price\":150.0,\"mrp\":160.0,\"discount\":0.0,\"tax_rate\":18.0,"
                        "\"is_free\":false,\"is_cold\":false,\"parent_cart_idx\":null}")
      .arg(qty);
}

// The hit rows shown below an item, by product id.
void shownHits(QQuickItem* item, QSet<qint64>& ids) {
  // A hidden item ends the walk for its whole branch, so rows kept alive under a hidden list are
  // not counted.
  if (!item->isVisible())
    return;
  // The name carries the product id after its first four characters: hit-101 gives 101.
  if (item->objectName().startsWith(QLatin1String("hit-")))
    ids.insert(item->objectName().mid(4).toLongLong());
  for (QQuickItem* child : item->childItems())
    shownHits(child, ids);
}

// A set, because the comparison with shownHits is about which products are shown and not about
// their order.
QSet<qint64> idsOf(const QList<Product>& products) {
  QSet<qint64> ids;
  for (const Product& p : products)
    ids.insert(p.id());
  return ids;
}

}  // namespace

class TestTillView : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs once before the tests. The QML types must be registered before a ViewRig loads the host,
  // and the language is fixed because the tests compare English texts.
  void initTestCase() {
    test_support::registerQml();
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
  }
  // Runs before each test, so a QML warning fails the test during which it appears.
  void init() { test_support::failOnQmlWarnings(); }

  // Scan, add, change the quantity in the line sheet, pay cash with change.
  void cashSaleWithChange() {
    // The rig is declared before the view here and in the other tests. Locals are destroyed in
    // reverse order, so the view goes while the app behind it still exists.
    TillRig rig;
    ViewRig s(kHost, QSize(900, 1500));
    QVERIFY(s.ready());
    QVERIFY(s.item(QStringLiteral("till-empty")));

    // With true as the last argument the barcode goes straight into the cart as a line. Without
    // it, as in hitListMakesShownRows, the text stays in the field and the hits are listed.
    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("8901058851427"), true));
    QTRY_COMPARE(s.text(QStringLiteral("qty-101")), QStringLiteral("1"));
    QCOMPARE(s.text(QStringLiteral("till-search")), QString());
    QVERIFY(s.click(QStringLiteral("plus-101")));
    QTRY_COMPARE(s.text(QStringLiteral("qty-101")), QStringLiteral("2"));

    QVERIFY(s.click(QStringLiteral("line-101")));
    QTRY_VERIFY(s.opened(QStringLiteral("line-sheet")));
    QCOMPARE(s.text(QStringLiteral("line-qty")), QStringLiteral("2"));
    // The quantity typed in the sheet replaces the old one, 2 becoming 3, and the line behind the
    // sheet follows while the sheet is still open.
    QVERIFY(s.type(QStringLiteral("line-qty"), QStringLiteral("3"), true));
    QTRY_COMPARE(s.text(QStringLiteral("qty-101")), QStringLiteral("3"));
    QVERIFY(s.click(QStringLiteral("line-done")));
    QTRY_VERIFY(!s.object(QStringLiteral("line-sheet")));
    // 3 x 265.00 = 795.00: the 5 percent tax rate of the item adds nothing on top of the selling
    // price.
    QCOMPARE(s.text(QStringLiteral("till-total")), QStringLiteral("₹795.00"));

    QVERIFY(s.click(QStringLiteral("till-pay")));
    QTRY_VERIFY(s.opened(QStringLiteral("pay-sheet")));
    QCOMPARE(s.text(QStringLiteral("pay-total")), QStringLiteral("₹795.00"));
    QVERIFY(!s.item(QStringLiteral("pay-no-receipt")));
    // Cash handed over above the total: 1000 - 795 = 205 to give back.
    QVERIFY(s.type(QStringLiteral("pay-received"), QStringLiteral("1000")));
    QTRY_COMPARE(s.text(QStringLiteral("pay-change")), QStringLiteral("Change to give: ₹205.00"));
    QVERIFY(s.click(QStringLiteral("pay-confirm")));

    QTRY_COMPARE(s.text(QStringLiteral("done-title")), QStringLiteral("Bill No. 4101"));
    QCOMPARE(s.text(QStringLiteral("done-change")), QStringLiteral("Change to give: ₹205.00"));
    QCOMPARE(s.text(QStringLiteral("done-total")), QStringLiteral("₹795.00"));
    QVERIFY(s.item(QStringLiteral("done-shop-print")));
    QVERIFY(!s.item(QStringLiteral("done-wait")));

    // The sale exactly as posted, key order included.
    QCOMPARE(rig.sales().size(), 1);
    // The body is read only after the size check, since first() needs a list that is not empty.
    const QByteArray body = rig.sales().first().body;
    // The cash part is the 795 due, not the 1000 received. The change is worked out for the
    // cashier and does not go into the sale.
    QCOMPARE(QString::fromUtf8(body),
             expectedSale(body, item101(3), QStringLiteral("null"),
                          QStringLiteral("{\"cash\":795.0,\"card\":0.0,\"upi\":0.0,\"credit\":0.0}")));
    // An accepted sale must not stay in the queue, or it would be sent again later.
    QCOMPARE(rig.queue.size(), 0);
    QCOMPARE(rig.stockOf(101), 21.0);

    // Leaving the page has to bring back an empty till, with the cart itself emptied and not just
    // hidden.
    QVERIFY(s.click(QStringLiteral("done-next")));
    QTRY_VERIFY(!s.item(QStringLiteral("bill-done")));
    QTRY_VERIFY(s.item(QStringLiteral("till-empty")));
    QVERIFY(rig.app->cart()->isEmpty());
  }

  // The hit list makes only the rows it shows, with the same texts as ever; typing on
  // replaces them whole, and a tap on a row adds its product.
  void hitListMakesShownRows() {
    TillRig rig;
    // Thirty products that share a word found in no other search here. The prices are whole
    // rupees, which lets the test write them with a fixed .00 further down.
    for (int i = 0; i < 30; ++i) {
      QJsonObject p;
      p.insert(QStringLiteral("id"), 5000 + i);
      p.insert(QStringLiteral("name"), QStringLiteral("Zylo Grain Pack %1").arg(i));
      p.insert(QStringLiteral("selling_price"), 50 + i);
      p.insert(QStringLiteral("mrp"), 60 + i);
      p.insert(QStringLiteral("stock"), 10);
      rig.catalog.upsert(Product(p));
    }
    // The window is less than half as tall as in the other tests, so that thirty rows cannot all
    // be in view and the count of composed rows means something.
    ViewRig s(kHost, QSize(900, 700));
    QVERIFY(s.ready());
    TillScreen* till = s.controller<TillScreen>(QStringLiteral("till-screen"));
    QVERIFY(till);

    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("zylo")));
    QTRY_COMPARE(till->hitList()->count(), 30);
    // The first product is taken from the screen's own hits, so the test does not depend on how
    // the search orders equal matches.
    const Product first = till->hits().at(0);
    QTRY_VERIFY(s.item(QStringLiteral("hit-") + QString::number(first.id())));
    // The cart is still empty here, yet the empty-till page must give way to the hits.
    QVERIFY(!s.item(QStringLiteral("till-empty")));
    QQuickItem* row = s.item(QStringLiteral("hit-") + QString::number(first.id()));
    QCOMPARE(row->property("name").toString(), first.name());
    QCOMPARE(row->property("detail").toString(),
             QStringLiteral("₹%1.00 · MRP ₹%2.00 · stock 10").arg(first.sellingPrice()).arg(first.mrp()));
    // Only the rows in and near the window were made.
    QVERIFY(till->hitList()->composed() > 0);
    // Composing all 30 rows would mean that the list builds texts for rows nobody sees. The real
    // count is printed on failure.
    QVERIFY2(till->hitList()->composed() < 30, qPrintable(QString::number(till->hitList()->composed())));

    // Typing on: only the new search's rows are shown.
    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("tata")));
    QTRY_COMPARE(till->hitList()->count(), 4);
    const QSet<qint64> tata = idsOf(till->hits());
    // A function and not a stored set, because QTRY_COMPARE evaluates it anew on each try while
    // old rows are being removed and new ones made.
    const auto shown = [&s] {
      QSet<qint64> ids;
      shownHits(s.root(), ids);
      return ids;
    };
    // Equal sets prove two things at once: the four new rows are all there, and no row of the
    // earlier search is left among them.
    QTRY_COMPARE(shown(), tata);

    QVERIFY(tata.contains(101));
    QVERIFY(s.click(QStringLiteral("hit-101")));
    // The tap also ends the search: the hits go, the field is cleared and the cart lines take
    // their place.
    QTRY_COMPARE(till->hitList()->count(), 0);
    QTRY_VERIFY(s.item(QStringLiteral("till-lines")));
    QCOMPARE(rig.app->cart()->indexOfProduct(101), 0);
    QCOMPARE(s.text(QStringLiteral("till-search")), QString());
  }

  // Offline: kept and shown as saved; the automatic sending posts it once later.
  void offlineSaleIsSentOnceLater() {
    TillRig rig;
    // Set before the view opens, so the checkout has no backend to reach. The product is still
    // found, as the search works from the local catalog.
    rig.backend.setRefuseConnections(true);
    ViewRig s(kHost, QSize(900, 1500));
    QVERIFY(s.ready());
    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("8901719110016"), true));
    QTRY_COMPARE(s.text(QStringLiteral("qty-119")), QStringLiteral("1"));
    QVERIFY(s.click(QStringLiteral("till-pay")));
    QTRY_VERIFY(s.opened(QStringLiteral("pay-sheet")));
    // Confirmed without an amount received, so the full 150 counts as cash and no change line may
    // appear on the next page.
    QVERIFY(s.click(QStringLiteral("pay-confirm")));

    QTRY_COMPARE(s.text(QStringLiteral("done-title")), QStringLiteral("Saved on this phone"));
    QCOMPARE(s.text(QStringLiteral("done-wait")), kNoInternet);
    QCOMPARE(s.text(QStringLiteral("done-print")).contains(QStringLiteral("Print provisional receipt")), true);
    QVERIFY(!s.item(QStringLiteral("done-shop-print")));
    QVERIFY(!s.item(QStringLiteral("done-change")));
    // The bill is in the queue and nowhere else: the backend has seen no sale yet.
    QCOMPARE(rig.queue.size(), 1);
    QVERIFY(rig.sales().isEmpty());
    QVERIFY(s.click(QStringLiteral("done-next")));
    QTRY_VERIFY(s.item(QStringLiteral("till-empty")));

    // Back online: the 45-second sending posts it, once.
    rig.backend.setRefuseConnections(false);
    // Sending starts only after connections are accepted again, so the first round can succeed.
    // The scope is asked for through a function, which reads the session at the time of the call.
    rig.queue.startAuto(&rig.api, [&rig] { return rig.session.scope(); });
    // The fake clock is moved by one interval, so the test does not wait for it in real time.
    rig.device.clock.advance(BillQueue::kAutoIntervalMs);
    QTRY_COMPARE(rig.queue.size(), 0);
    // A second interval gives a bill that was wrongly kept the chance to go out again. A missing
    // event cannot be waited for, hence the short fixed pause before counting.
    rig.device.clock.advance(BillQueue::kAutoIntervalMs);
    QTest::qWait(100);
    QCOMPARE(rig.sales().size(), 1);
    const QByteArray body = rig.sales().first().body;
    // made_at is still the time of the sale although the clock has moved on since, so a late bill
    // keeps the moment it was made.
    QCOMPARE(QString::fromUtf8(body),
             expectedSale(body, item119(1), QStringLiteral("null"),
                          QStringLiteral("{\"cash\":150.0,\"card\":0.0,\"upi\":0.0,\"credit\":0.0}")));
    // The timer's function refers to the rig, so sending is stopped before the rig goes out of
    // scope.
    rig.queue.stopAuto();
  }

  // Refused: the dialog, the cart as it was, the stock put back.
  void refusedSaleIsUndone() {
    TillRig rig;
    // Only the sale path answers with the error. A 422 is an answer from the store, unlike the
    // lost connection in offlineSaleIsSentOnceLater, so the bill must not be queued for another
    // try.
    rig.backend.setFault(TillRig::kSalePath, BackendFault::answer(BackendReply::error(
                                                 422, QStringLiteral("The price of Parle-G Gold Biscuits 1kg has changed."))));
    ViewRig s(kHost, QSize(900, 1500));
    QVERIFY(s.ready());
    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("8901719110016"), true));
    QTRY_COMPARE(s.text(QStringLiteral("qty-119")), QStringLiteral("1"));
    QVERIFY(s.click(QStringLiteral("plus-119")));
    QTRY_COMPARE(s.text(QStringLiteral("qty-119")), QStringLiteral("2"));
    QVERIFY(s.click(QStringLiteral("till-pay")));
    QTRY_VERIFY(s.opened(QStringLiteral("pay-sheet")));
    QVERIFY(s.click(QStringLiteral("pay-confirm")));

    QTRY_VERIFY(s.opened(QStringLiteral("refusal-dialog")));
    QCOMPARE(s.object(QStringLiteral("refusal-dialog"))->property("title").toString(),
             QStringLiteral("The store did not accept this bill"));
    QCOMPARE(s.text(QStringLiteral("refusal-text")), QStringLiteral("The price of Parle-G Gold Biscuits 1kg has changed."));
    QCOMPARE(s.text(QStringLiteral("qty-119")), QStringLiteral("2"));
    // The full stock again: the 2 packs of the refused bill are not missing from it.
    QCOMPARE(rig.stockOf(119), 14.0);
    QCOMPARE(rig.queue.size(), 0);
    QVERIFY(!s.item(QStringLiteral("bill-done")));
    QVERIFY(s.click(QStringLiteral("refusal-ok")));
    QTRY_VERIFY(!s.opened(QStringLiteral("refusal-dialog")));
    // The pay button must work again after the dialog, as the cashier still has the same cart to
    // sell.
    QTRY_VERIFY(s.item(QStringLiteral("till-pay"))->isEnabled());
    QCOMPARE(rig.app->cart()->lines().size(), 1);
  }

  // A split payment with the UPI part as a QR code; a part below zero is refused.
  void splitPayment() {
    QJsonObject upi;
    upi.insert(QStringLiteral("id"), QStringLiteral("ashakirana@okaxis"));
    upi.insert(QStringLiteral("name"), QStringLiteral("Asha Kirana Store"));
    // The account is handed to the rig at the start, because the QR code in the pay sheet is made
    // from it.
    TillRig rig(QStringLiteral("ravi"), false, upi);
    ViewRig s(kHost, QSize(900, 1500));
    QVERIFY(s.ready());
    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("8901058851427"), true));
    QTRY_COMPARE(s.text(QStringLiteral("qty-101")), QStringLiteral("1"));
    // A product code in place of a barcode is found by the same field. The bill is now 265 + 150 =
    // 415.
    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("PARLE-G-1KG"), true));
    QTRY_COMPARE(s.text(QStringLiteral("qty-119")), QStringLiteral("1"));
    QVERIFY(s.click(QStringLiteral("till-pay")));
    QTRY_VERIFY(s.opened(QStringLiteral("pay-sheet")));
    QVERIFY(s.click(QStringLiteral("pay-split")));
    QVERIFY(s.type(QStringLiteral("split-cash"), QStringLiteral("230")));
    QVERIFY(s.type(QStringLiteral("split-upi"), QStringLiteral("200")));
    // The parts still add up to the total, 230 + 200 - 15 = 415, so a check of the sum alone would
    // let them pass. Only the rule against parts below zero can refuse them.
    QVERIFY(s.type(QStringLiteral("split-card"), QStringLiteral("-15")));
    QTRY_VERIFY(s.item(QStringLiteral("upi-qr")));
    // The code asks for the UPI part, 200.00, and not for the whole bill of 415.
    QCOMPARE(s.item(QStringLiteral("upi-qr-code"))->property("text").toString(),
             QStringLiteral("upi://pay?pa=ashakirana%40okaxis&pn=Asha%20Kirana%20Store&am=200.00&cu=INR&tn=Bill"));
    QVERIFY(s.click(QStringLiteral("pay-confirm")));
    QTRY_COMPARE(s.text(QStringLiteral("pay-error")), QStringLiteral("A part of a split payment cannot be below zero."));
    QVERIFY(rig.sales().isEmpty());

    // A cleared field counts as zero, and 215 + 200 = 415 now covers the bill without a negative
    // part.
    QVERIFY(s.type(QStringLiteral("split-card"), QString()));
    QVERIFY(s.type(QStringLiteral("split-cash"), QStringLiteral("215")));
    QVERIFY(s.click(QStringLiteral("pay-confirm")));
    QTRY_COMPARE(s.text(QStringLiteral("done-title")), QStringLiteral("Bill No. 4101"));
    const QByteArray body = rig.sales().first().body;
    QCOMPARE(QString::fromUtf8(body),
             expectedSale(body, item101(1) + QLatin1Char(',') + item119(1), QStringLiteral("null"),
                          QStringLiteral("{\"cash\":215.0,\"card\":0.0,\"upi\":200.0,\"credit\":0.0}")));
  }

  // A credit (udhaar) sale to a customer picked by search.
  void creditSaleToAPickedCustomer() {
    TillRig rig;
    ViewRig s(kHost, QSize(900, 1500));
    QVERIFY(s.ready());
    QVERIFY(s.type(QStringLiteral("till-search"), QStringLiteral("8901058851427"), true));
    QTRY_COMPARE(s.text(QStringLiteral("qty-101")), QStringLiteral("1"));

    QVERIFY(s.click(QStringLiteral("till-customer")));
    QTRY_VERIFY(s.opened(QStringLiteral("customer-dialog")));
    QVERIFY(s.type(QStringLiteral("customer-q"), QStringLiteral("ram")));
    // Waiting for the second row shows that the search found at least two customers. By then the
    // typing must have cost a single request.
    QTRY_VERIFY(s.item(QStringLiteral("customer-row-1")));
    QCOMPARE(rig.backend.requests(TillRig::kCustomersPath).size(), 1);
    QVERIFY(s.click(QStringLiteral("customer-row-0")));
    // The dialog object itself has to be gone, after which the picked name shows up in the
    // screen's controller.
    QTRY_VERIFY(!s.object(QStringLiteral("customer-dialog")));
    QTRY_COMPARE(s.controller<TillScreen>(QStringLiteral("till-screen"))->customerName(), QStringLiteral("Ramesh Gupta"));

    QVERIFY(s.click(QStringLiteral("till-pay")));
    QTRY_VERIFY(s.opened(QStringLiteral("pay-sheet")));
    QCOMPARE(s.text(QStringLiteral("pay-customer")), QStringLiteral("Ramesh Gupta"));
    QVERIFY(s.click(QStringLiteral("pay-credit")));
    QVERIFY(s.click(QStringLiteral("pay-confirm")));
    QTRY_COMPARE(s.text(QStringLiteral("done-title")), QStringLiteral("Bill No. 4101"));
    QVERIFY(!s.item(QStringLiteral("done-change")));
    const QByteArray body = rig.sales().first().body;
    // The whole 265 is owed, so cash is 0.0, and the customer goes out as a bare number.
    QCOMPARE(QString::fromUtf8(body),
             expectedSale(body, item101(1), QStringLiteral("7001"),
                          QStringLiteral("{\"cash\":0.0,\"card\":0.0,\"upi\":0.0,\"credit\":265.0}")));
    QVERIFY(s.click(QStringLiteral("done-next")));
    QTRY_VERIFY(s.item(QStringLiteral("till-empty")));
    // The customer belongs to one bill. If the name stayed, the next sale could be booked to the
    // wrong person.
    QCOMPARE(s.controller<TillScreen>(QStringLiteral("till-screen"))->customerName(), QStringLiteral("Walk-in customer"));
  }
};

// The test class is declared in this source file, so the code moc makes for it has to be included
// at the end.
QTEST_MAIN(TestTillView)
#include "test_till_view.moc"
