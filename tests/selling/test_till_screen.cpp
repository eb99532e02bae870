// The till's controller without a window: code entry, adding, the checkout's
// outcomes and its data steps, against the HTTPS test backend.
#include "data/cart.h"
#include "data/money.h"
#include "i18n/i18n.h"
#include "screens/selling/bill_done_screen.h"
#include "screens/selling/checkout.h"
#include "screens/selling/line_sheet.h"
#include "screens/selling/till_hits.h"
#include "screens/selling/till_lines.h"
#include "screens/selling/till_screen.h"
#include "support/test_support.h"
#include "till_rig.h"

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

namespace {

// snackTexts() picks messages by comparing whole QColor values, so these are built from the
// screen's own constants, alpha included.
const QColor kRed = QColor::fromRgba(TillScreen::kRed);
const QColor kAmber = QColor::fromRgba(TillScreen::kAmber);

// The till of a rig, answering its dialogs and pages as a cashier would.
struct Till {
  // Connects the signals with which the screen asks for a dialog or a page. Each handler notes
  // what was shown and answers through a zero timer, so the answer comes from the event loop after
  // the emitting code has gone on, as with a real dialog, and not from inside the signal.
  explicit Till(TillRig& rig)
      : rig(rig), cart(rig.app->cart()),
        screen(new TillScreen(cart, &rig.catalog, &rig.queue, &rig.session, &rig.api)),
        snacks(screen, &TillScreen::snack) {
    QObject::connect(screen, &TillScreen::askNearExpiry, screen, [this](const QString&, const QString& text) {
      nearExpiryText = text;
      // The flag is read when the timer fires, so a test can change it between two adds. With the
      // screen as its context, the timer is dropped if the screen is deleted first.
      QTimer::singleShot(0, screen, [this] { screen->nearExpiryAnswered(addNearExpiry); });
    });
    QObject::connect(screen, &TillScreen::showRefusal, screen, [this](const QString& title, const QString& message) {
      refusal = title + QStringLiteral(" / ") + message;
      QTimer::singleShot(0, screen, [this] { screen->refusalClosed(); });
    });
    QObject::connect(screen, &TillScreen::showBillDone, screen, [this](BillDoneScreen* s) {
      // The page's values and texts are copied before billDoneClosed() is called, so the tests can
      // read them without touching the page again.
      done = s->values();
      doneTitle = s->title();
      doneWait = s->waitLine();
      doneChange = s->changeText();
      QTimer::singleShot(0, screen, [this, s] { screen->billDoneClosed(s); });
    });
  }
  // The screen has no parent and belongs to this struct. It is deleted in the destructor's body,
  // while the spy and the rig it refers to still exist.
  ~Till() { delete screen; }

  // Blocks until the add has ended. The event loop turns meanwhile, which is what lets the zero
  // timers above answer an open question.
  bool add(qint64 id) { return QCoro::waitFor(screen->add(rig.catalog.byId(id).value())); }
  void submit(const QString& code) { QCoro::waitFor(screen->submitCode(code)); }
  // Of each recorded snack, argument 0 is the text and argument 1 the colour. The texts come back
  // in the order in which they were shown.
  QStringList snackTexts(const QColor& colour) const {
    QStringList out;
    for (const auto& args : snacks)
      if (args.at(1).value<QColor>() == colour)
        out << args.at(0).toString();
    return out;
  }

  // The rig must be declared before the Till in a test, so that it outlives it. The order here
  // counts too: the cart comes from the rig, the screen needs the cart and the spy needs the
  // screen.
  TillRig& rig;
  Cart* cart;
  TillScreen* screen;
  QSignalSpy snacks;
  bool addNearExpiry = true;
  QString nearExpiryText;
  QString refusal;
  // Stays empty until a bill page has been shown, so the tests can tell a refused checkout from a
  // finished one.
  std::optional<BillDoneScreen::Values> done;
  QString doneTitle, doneWait, doneChange;
};

// The payment is the bill's total and received is what was handed over, so cash(526, 2000) leaves
// 1474 to give back.
PayChoice cash(double total, double received) {
  PayChoice c;
  c.payments.insert(QStringLiteral("cash"), total);
  c.received = received;
  return c;
}

// The stock is fixed at 3 and the MRP is 10 above the price. A cost above the price makes the
// product one that sells below cost. Callers that need a product apart from id 990 overwrite the
// id afterwards.
QJsonObject lineProduct(const QString& name, double price, double cost, bool lowStock) {
  QJsonObject p;
  p.insert(QStringLiteral("id"), 990);
  p.insert(QStringLiteral("name"), name);
  p.insert(QStringLiteral("selling_price"), price);
  p.insert(QStringLiteral("mrp"), price + 10);
  p.insert(QStringLiteral("purchase_price"), cost);
  p.insert(QStringLiteral("stock"), 3);
  p.insert(QStringLiteral("low_stock"), lowStock);
  return p;
}

}  // namespace

// The tests share no till: each builds its own rig, with its own backend, catalog, bill queue and
// cart, so requests can be counted from zero. Most of them drive the screen's coroutines to their
// end with waitFor; a few hold the task to look at the till midway.
class TestTillScreen : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    test_support::registerQml();
    QCoro::waitFor(i18n::setLang(QStringLiteral("en")));
  }

  // Submitting a code: the code index, then the backend, then the name search.
  void submitCode_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("backend");  // "", "offline", "error"
    QTest::addColumn<qint64>("added");     // 0: nothing added
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("red");
    // Counts only requests that reached the backend. It is 0 both for a code found on the phone
    // and for a refused connection.
    QTest::addColumn<int>("lookups");
    QTest::newRow("barcode on the phone") << "8901058851427" << "" << qint64(101) << 0 << "" << 0;
    QTest::newRow("SKU on the phone") << "TTG-250" << "" << qint64(102) << 0 << "" << 0;
    QTest::newRow("spaces around the code") << "  8901058851427 " << "" << qint64(101) << 0 << "" << 0;
    QTest::newRow("known to the backend only") << "8901234500017" << "" << qint64(190) << 0 << "" << 1;
    // With a single name hit there is nothing to choose, so the product goes straight into the
    // cart. The next row has four hits and adds nothing.
    QTest::newRow("not found, one name hit") << "vim dish" << "" << qint64(127) << 0 << "" << 1;
    QTest::newRow("not found, several name hits") << "tata" << "" << qint64(0) << 4 << "" << 1;
    // One character is enough to ask the backend for a code, but the name search starts at two, so
    // nothing is found.
    QTest::newRow("one character") << "x" << "" << qint64(0) << 0 << "No product with this barcode or name." << 1;
    QTest::newRow("offline: the name search runs") << "tea gold" << "offline" << qint64(0) << 2 << "" << 0;
    // A failed lookup does not end the search: the code is tried as a name, just as when it is not
    // found.
    QTest::newRow("server error: the name search runs") << "tea gold" << "error" << qint64(0) << 2 << "" << 1;
    QTest::newRow("offline, unknown code") << "8901234500017" << "offline" << qint64(0) << 0
                                           << "No product with this barcode or name." << 0;
  }
  void submitCode() {
    QFETCH(QString, code);
    QFETCH(QString, backend);
    QFETCH(qint64, added);
    QFETCH(int, hits);
    QFETCH(QString, red);
    QFETCH(int, lookups);
    TillRig rig;
    // Product 190 is given to the backend only, so the phone's code index cannot know it before a
    // lookup.
    QJsonObject fresh = lineProduct(QStringLiteral("Amul Kool Kesar 180ml"), 25, 20, false);
    fresh.insert(QStringLiteral("id"), 190);
    fresh.insert(QStringLiteral("barcode"), QStringLiteral("8901234500017"));
    rig.addBackendProduct(fresh);
    if (backend == QLatin1String("offline"))
      rig.backend.setRefuseConnections(true);
    if (backend == QLatin1String("error"))
      rig.backend.setFault(TillRig::kLookupPath, BackendFault::answer(BackendReply::error(500, QStringLiteral("Oops"))));
    Till till(rig);
    QSignalSpy focus(till.screen, &TillScreen::focusField);
    // The field is filled first, as it would be after typing, so the test can see whether
    // submitting empties it.
    till.screen->setSearch(code);
    till.submit(code);

    QCOMPARE(rig.backend.requests(TillRig::kLookupPath).size(), lookups);
    // If nothing is to be added the id is 0, which no product in the cart has, so both sides are
    // false.
    QCOMPARE(till.cart->indexOfProduct(added) >= 0, added != 0);
    QCOMPARE(till.cart->lines().size(), added != 0 ? 1 : 0);
    QCOMPARE(till.screen->hits().size(), hits);
    // A product that went in empties the field; a hit list keeps it.
    QCOMPARE(till.screen->search().isEmpty(), added != 0);
    QCOMPARE(till.snackTexts(kRed), red.isEmpty() ? QStringList() : QStringList{red});
    // The field asks for the focus once, whatever the outcome, so the cashier can scan on.
    QCOMPARE(focus.size(), 1);
  }

  // Blanks are trimmed away, and then submitting ends before any step with an effect: no lookup,
  // no message and not even a request for the focus.
  void emptyCodeDoesNothing() {
    TillRig rig;
    Till till(rig);
    QSignalSpy focus(till.screen, &TillScreen::focusField);
    till.submit(QStringLiteral("   "));
    QCOMPARE(focus.size(), 0);
    QVERIFY(rig.backend.requests().isEmpty());
    QVERIFY(till.snacks.isEmpty());
  }

  // A barcode the backend found is indexed: the next scan is found on the phone.
  void backendProductIsUpserted() {
    TillRig rig;
    QJsonObject fresh = lineProduct(QStringLiteral("Amul Kool Kesar 180ml"), 25, 20, false);
    fresh.insert(QStringLiteral("id"), 190);
    fresh.insert(QStringLiteral("barcode"), QStringLiteral("8901234500017"));
    rig.addBackendProduct(fresh);
    Till till(rig);
    till.submit(QStringLiteral("8901234500017"));
    till.submit(QStringLiteral("8901234500017"));
    // Two submits but one lookup: the second is answered from the catalog. Both land on the same
    // line, hence the quantity of 2.
    QCOMPARE(rig.backend.requests(TillRig::kLookupPath).size(), 1);
    QCOMPARE(till.cart->lines().first()->qty, 2.0);
    QVERIFY(rig.catalog.byCode(QStringLiteral("8901234500017")));
  }

  // Typing sets the hits at once, from 2 characters, without a request.
  void typing() {
    TillRig rig;
    Till till(rig);
    till.screen->setSearch(QStringLiteral("t"));
    QVERIFY(till.screen->hits().isEmpty());
    till.screen->setSearch(QStringLiteral("ta"));
    QVERIFY(!till.screen->hits().isEmpty());
    const TillHits* hits = till.screen->hitList();
    QCOMPARE(hits->count(), till.screen->hits().size());
    QVERIFY(hits->index(0).data(TillHits::DetailRole).toString().contains(QStringLiteral(" · MRP ")));
    till.screen->addHit(0);
    // addHit() returns nothing to wait for, so the test polls until the hits are gone before it
    // looks at the cart.
    QTRY_VERIFY(till.screen->hits().isEmpty());
    QVERIFY(till.screen->search().isEmpty());
    QCOMPARE(till.cart->lines().size(), 1);
    QVERIFY(rig.backend.requests().isEmpty());
  }

  // A hit row's texts are made only when the list asks for that row; a new search
  // replaces the rows as a whole, so no old row is ever read after it.
  void hitRowsOnDemand() {
    TillRig rig;
    Till till(rig);
    TillHits* hits = till.screen->hitList();
    // Watches the model from here on and fails the test if its signals, row counts and indexes
    // contradict each other.
    QAbstractItemModelTester tester(hits, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy counts(hits, &TillHits::countChanged);
    // Expected texts are kept by product id, so the test does not depend on which of the two
    // products the search ranks first.
    const QHash<qint64, QString> details{{101, QStringLiteral("₹265.00 · MRP ₹285.00 · stock 24")},
                                         {102, QStringLiteral("₹140.00 · MRP ₹150.00 · stock 30")}};

    till.screen->setSearch(QStringLiteral("tata"));
    QCOMPARE(hits->count(), 4);
    QCOMPARE(hits->rowCount(), 4);
    QCOMPARE(counts.size(), 1);
    // composed() counts the rows whose texts have been made since the last search. Setting a
    // search makes none; only reading a row does.
    QCOMPARE(hits->composed(), 0);
    // The view has shown two rows of this search when the cashier types on.
    QVERIFY(!hits->index(0).data(TillHits::DetailRole).toString().isEmpty());
    QVERIFY(!hits->index(3).data(TillHits::DetailRole).toString().isEmpty());
    QCOMPARE(hits->composed(), 2);

    // A plain QModelIndex is not updated by a reset. This one still says row 3 when the list has
    // shrunk to rows 0 and 1, like a view that reads late.
    const QModelIndex stale = hits->index(3);
    QSignalSpy resets(hits, &QAbstractItemModel::modelReset);
    till.screen->setSearch(QStringLiteral("tea gold"));
    // One reset rather than single removals and insertions, so a view never sees a mix of old and
    // new rows.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(hits->count(), 2);
    QCOMPARE(counts.size(), 2);
    QCOMPARE(hits->composed(), 0);
    // Row 0 is the new search's first product, composed when asked and only then.
    const QModelIndex first = hits->index(0);
    const qint64 id = first.data(TillHits::ProductIdRole).value<qint64>();
    QCOMPARE(id, till.screen->hits().at(0).id());
    QVERIFY(details.contains(id));
    QCOMPARE(first.data(TillHits::NameRole).toString(), rig.catalog.byId(id)->name());
    QCOMPARE(first.data(TillHits::DetailRole).toString(), details.value(id));
    // The id, the name and the detail were all read from row 0, and it still counts as one
    // composed row.
    QCOMPARE(hits->composed(), 1);
    // The old search's last row is gone: nothing is read there.
    QVERIFY(!hits->index(3).isValid());
    // data() has to check the row against the present list. Without that the old index would read
    // past the end of the two products.
    QVERIFY(!hits->data(stale, TillHits::DetailRole).isValid());
    QVERIFY(!hits->data(stale, TillHits::NameRole).isValid());
    QCOMPARE(hits->composed(), 1);

    // Below 2 characters: no rows.
    till.screen->setSearch(QStringLiteral("t"));
    QCOMPARE(hits->count(), 0);
    QCOMPARE(counts.size(), 3);
  }

  // Refusals in red, warnings in amber, low stock before below cost.
  void addRefusalsAndWarnings_data() {
    QTest::addColumn<QJsonObject>("product");
    QTest::addColumn<bool>("added");
    QTest::addColumn<QStringList>("red");
    QTest::addColumn<QStringList>("amber");
    // This rig serves only to look up product data. The rows keep the JSON itself, so the rig may
    // go when the function returns.
    TillRig rig;
    QTest::newRow("out of stock") << rig.backendProduct(125) << false
                                  << QStringList{"Madhur Sugar 1kg: out of stock"} << QStringList{};
    QTest::newRow("only in back stock")
        << rig.backendProduct(115) << false
        << QStringList{"Amul Masti Dahi 400g: no stock on the shelf — 12 in back stock. Move it to the shelf first."}
        << QStringList{};
    QTest::newRow("expired") << rig.backendProduct(116) << false
                             << QStringList{"Mother Dairy Paneer 200g: expired — cannot be sold"} << QStringList{};
    QTest::newRow("low stock") << rig.backendProduct(107) << true << QStringList{}
                               << QStringList{"Toor Dal 1kg: low stock (22)"};
    // Price 40 against a cost of 45.50, with the low-stock flag set and the stock of 3 from
    // lineProduct(). Both warnings appear and the product is still added.
    QTest::newRow("both warnings") << lineProduct(QStringLiteral("Loose Jaggery"), 40, 45.5, true) << true
                                   << QStringList{}
                                   << QStringList{"Loose Jaggery: low stock (3)", "Loose Jaggery: selling below cost"};
    QTest::newRow("plain") << rig.backendProduct(119) << true << QStringList{} << QStringList{};
  }
  void addRefusalsAndWarnings() {
    QFETCH(QJsonObject, product);
    QFETCH(bool, added);
    QFETCH(QStringList, red);
    QFETCH(QStringList, amber);
    TillRig rig;
    Till till(rig);
    QCOMPARE(QCoro::waitFor(till.screen->add(Product(product))), added);
    QCOMPARE(till.cart->lines().size(), added ? 1 : 0);
    // The whole lists are compared, so an extra message or a changed order fails as well as a
    // missing one.
    QCOMPARE(till.snackTexts(kRed), red);
    QCOMPARE(till.snackTexts(kAmber), amber);
  }

  // Takes one product through both answers. The question belongs to the first add: once the
  // product is in the cart, a further one goes in without it.
  void nearExpiryQuestion() {
    TillRig rig;
    Till till(rig);
    // Cancelled after a submitted code: not added, yet the field is emptied.
    till.addNearExpiry = false;
    till.screen->setSearch(QStringLiteral("8901262010016"));
    till.submit(QStringLiteral("8901262010016"));
    QCOMPARE(till.nearExpiryText, QStringLiteral("Amul Taaza Toned Milk 500ml — expires in 1 days. Sell it anyway?"));
    QVERIFY(till.cart->isEmpty());
    // The code was recognised, so the field is emptied although the answer was no. Left in place,
    // it would run into the next scan.
    QVERIFY(till.screen->search().isEmpty());
    // "Add": in the cart; a further scan adds without asking.
    till.addNearExpiry = true;
    // Emptied before each add, so a text found afterwards can only come from a new question.
    till.nearExpiryText.clear();
    QVERIFY(till.add(113));
    QVERIFY(!till.nearExpiryText.isEmpty());
    till.nearExpiryText.clear();
    QVERIFY(till.add(113));
    QVERIFY(till.nearExpiryText.isEmpty());
    QCOMPARE(till.cart->lines().first()->qty, 2.0);
  }

  // The screen goes away while the question is open: the add ends with false.
  void nearExpiryScreenGone() {
    TillRig rig;
    Cart* cart = rig.app->cart();
    // Made without the Till helper, whose handler would answer the question. Here it must stay
    // open until the screen is deleted.
    auto* screen = new TillScreen(cart, &rig.catalog, &rig.queue, &rig.session, &rig.api);
    // A QCoro task starts running at once and stops at its first wait, so the question is already
    // open when the screen goes.
    auto task = screen->add(rig.catalog.byId(113).value());
    delete screen;
    // The task can only be moved, not copied. waitFor must return here: if deleting the screen did
    // not end the wait, the test would hang.
    QVERIFY(!QCoro::waitFor(std::move(task)));
    QVERIFY(cart->isEmpty());
  }

  void linesAndTotals() {
    TillRig rig;
    Till till(rig);
    QVERIFY(till.add(101));
    QVERIFY(till.add(119));
    QCOMPARE(till.screen->lines()->rowCount(), 2);
    // 265 + 150 = 415.
    QCOMPARE(till.screen->totalText(), QStringLiteral("₹415.00"));
    till.screen->plus(0);
    QCOMPARE(till.cart->lines().first()->qty, 2.0);
    // The amount covers the line, 2 x 265 = 530, while the MRP next to it stays that of a single
    // piece.
    QCOMPARE(till.screen->lines()->data(till.screen->lines()->index(0), TillLines::AmountTextRole).toString(),
             QStringLiteral("₹530.00"));
    QCOMPARE(till.screen->lines()->data(till.screen->lines()->index(0), TillLines::MrpTextRole).toString(),
             QStringLiteral("₹285.00"));
    till.cart->setBillDiscount(10);
    // Items are counted by line: the cart holds three pieces but shows 2 items.
    QCOMPARE(till.screen->countLine(), QStringLiteral("2 items · discount ₹10.00"));
    // The minus on a line of 1 removes it.
    till.screen->minus(1);
    QCOMPARE(till.screen->lines()->rowCount(), 1);
    QCOMPARE(till.cart->indexOfProduct(119), -1);
    // A bill discount above the subtotal: ₹0.00, never negative.
    till.cart->setBillDiscount(5000);
    QCOMPARE(till.screen->totalText(), QStringLiteral("₹0.00"));
    till.screen->clearBill();
    QVERIFY(till.cart->isEmpty());
    // Clearing takes the bill discount with it; otherwise the next customer's bill would start
    // with 5000 off.
    QCOMPARE(till.cart->billDiscount(), 0.0);
  }

  void customerChip() {
    TillRig rig;
    Till till(rig);
    // Captured by reference and read only when the timer fires, so each step below sets the answer
    // first and then calls customer().
    QVariant answer;
    QObject::connect(till.screen, &TillScreen::pickCustomer, till.screen, [&] {
      QTimer::singleShot(0, till.screen, [&] { till.screen->customerPicked(answer); });
    });
    QCOMPARE(till.screen->customerName(), QStringLiteral("Walk-in customer"));
    answer = QVariantMap{{"id", 7001}, {"name", "Ramesh Gupta"}, {"phone", "9822011223"}, {"due", 450}};
    QCoro::waitFor(till.screen->customer());
    QCOMPARE(till.screen->customerName(), QStringLiteral("Ramesh Gupta"));
    // An invalid QVariant means that the pick was cancelled and is not the same as a map with id
    // 0, which removes the customer.
    answer = QVariant();  // Cancel: nothing changes
    QCoro::waitFor(till.screen->customer());
    QCOMPARE(till.cart->customer()->id, 7001);
    answer = QVariantMap{{"id", 0}, {"name", ""}};  // walk-in: cleared
    QCoro::waitFor(till.screen->customer());
    QVERIFY(!till.cart->customer());
  }

  // Every outcome of the post and what it leaves behind.
  void checkoutOutcomes_data() {
    // Three kinds of outcome: sent, kept on the phone to be sent later, and refused. No
    // connection, 401, 409 and 503 all keep the bill, so the sale is done for the cashier; only a
    // refusal gives the cart back.
    QTest::addColumn<int>("status");  // 0: answered, -1: no connection
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("wait");
    QTest::newRow("sent") << 200 << "" << false << "Bill No. 4101" << "";
    QTest::newRow("offline") << -1 << "" << false << "Saved on this phone"
                             << "No internet just now. It is sent by itself when the phone is online, and gets its bill number then.";
    QTest::newRow("sign-in needed") << 401 << "" << false << "Saved on this phone"
                                    << "Sign in again to send it — it is safe on this phone until then.";
    QTest::newRow("busy 409") << 409 << "" << false << "Saved on this phone"
                              << "No internet just now. It is sent by itself when the phone is online, and gets its bill number then.";
    QTest::newRow("busy 503") << 503 << "" << false << "Saved on this phone"
                              << "No internet just now. It is sent by itself when the phone is online, and gets its bill number then.";
    QTest::newRow("refused 422") << 422 << "" << true << "" << "";
    // This row also sends the code "refused" in the error body, while the other rows leave the
    // code empty.
    QTest::newRow("refused 500") << 500 << "refused" << true << "" << "";
  }
  void checkoutOutcomes() {
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(bool, refused);
    QFETCH(QString, title);
    QFETCH(QString, wait);
    TillRig rig;
    if (status < 0)
      rig.backend.setRefuseConnections(true);
    else if (status != 200)
      rig.backend.setFault(TillRig::kSalePath,
                           BackendFault::answer(BackendReply::error(status, QStringLiteral("Stock is locked for audit."), code)));
    Till till(rig);
    QVERIFY(till.add(101));
    QVERIFY(till.add(101));
    till.cart->setBillDiscount(4.5);
    // 2 x 265 - 4.50 = 525.50, rounded to 526. Of the 2000 received, 1474 is to be given back.
    QCoro::waitFor(till.screen->checkout(cash(526, 2000)));
    QVERIFY(!till.screen->checkingOut());

    // A refusal leaves everything as it was before the checkout: no bill in the queue, the stock
    // back at 24 and the cart with its discount, so the cashier can correct the bill and try
    // again.
    if (refused) {
      QCOMPARE(till.refusal, QStringLiteral("The store did not accept this bill / Stock is locked for audit."));
      QVERIFY(!till.done);
      QCOMPARE(rig.queue.size(), 0);
      QCOMPARE(rig.stockOf(101), 24.0);
      QCOMPARE(till.cart->lines().size(), 1);
      QCOMPARE(till.cart->lines().first()->qty, 2.0);
      QCOMPARE(till.cart->billDiscount(), 4.5);
      return;
    }
    QVERIFY(till.refusal.isEmpty());
    QVERIFY(till.done);
    QVERIFY(till.cart->isEmpty());
    // 24 - 2 = 22 for a bill that only waits on the phone too, since the goods have left the shop
    // either way.
    QCOMPARE(rig.stockOf(101), 22.0);
    QCOMPARE(till.doneTitle, title);
    QCOMPARE(till.doneWait, wait);
    QCOMPARE(till.doneChange, QStringLiteral("Change to give: ₹1,474.00"));
    QCOMPARE(till.done->sent, status == 200);
    QCOMPARE(till.done->needsSignIn, status == 401);
    // The bill is taken out of the queue only once the store has it. In the other cases it must
    // stay there, as it is the only record of the sale still to be sent.
    QCOMPARE(rig.queue.size(), status == 200 ? 0 : 1);
    QCOMPARE(till.done->pending.has_value(), status != 200);
    QCOMPARE(till.done->provisional.value(QStringLiteral("total")).toDouble(), 526.0);
  }

  // Accepted without a bill object: shown as sent, with no bill number.
  void sentWithoutBill() {
    TillRig rig;
    // Status 200 alone decides that the bill was sent. Queuing it again for want of a bill object
    // would send the same sale twice.
    rig.backend.setFault(TillRig::kSalePath, BackendFault::answer(200, QJsonObject{{"ok", true}}));
    Till till(rig);
    QVERIFY(till.add(119));
    QCoro::waitFor(till.screen->checkout(cash(150, 150)));
    QVERIFY(till.done);
    QVERIFY(till.done->sent);
    QVERIFY(!till.done->bill);
    QCOMPARE(till.doneTitle, QStringLiteral("Bill sent"));
    QVERIFY(till.doneWait.isEmpty());
    // The cash received equals the bill, so there is no change line to show.
    QVERIFY(till.doneChange.isEmpty());
    QCOMPARE(rig.queue.size(), 0);
  }

  // The data steps happen after the till has gone away; no page or dialog.
  void dataStepsWithoutTheScreen_data() {
    QTest::addColumn<bool>("refuse");
    QTest::newRow("sent: the cart is cleared") << false;
    QTest::newRow("refused: dropped and the stock put back") << true;
  }
  void dataStepsWithoutTheScreen() {
    QFETCH(bool, refuse);
    TillRig rig;
    if (refuse)
      rig.backend.setFault(TillRig::kSalePath, BackendFault::answer(BackendReply::error(422, QStringLiteral("No."))));
    Cart* cart = rig.app->cart();
    // Made without the Till helper, so the test alone decides when the screen is deleted. The
    // cart, the queue and the API belong to the rig and live on, which lets the checkout finish
    // without the screen.
    auto* screen = new TillScreen(cart, &rig.catalog, &rig.queue, &rig.session, &rig.api);
    QSignalSpy pages(screen, &TillScreen::showBillDone);
    QSignalSpy dialogs(screen, &TillScreen::showRefusal);
    QVERIFY(QCoro::waitFor(screen->add(rig.catalog.byId(101).value())));
    auto task = screen->checkout(cash(265, 265));
    // Checked before the event loop turns again: checkout() stores the bill and lowers the stock
    // on its way to its first wait, so a later loss of the screen cannot lose the sale.
    QCOMPARE(rig.stockOf(101), 23.0);  // kept and lowered before the post
    delete screen;
    QCoro::waitFor(std::move(task));
    QCOMPARE(pages.size(), 0);
    QCOMPARE(dialogs.size(), 0);
    // Empty in both cases, for different reasons: a sent bill is done with, and a refused one is
    // dropped.
    QCOMPARE(rig.queue.size(), 0);
    QCOMPARE(rig.sales().size(), 1);
    // If refused, the cart keeps its goods and the stock goes from 23 back to 24. If sent, the
    // cart is emptied and the stock stays at 23.
    QCOMPARE(cart->isEmpty(), !refuse);
    QCOMPARE(rig.stockOf(101), refuse ? 24.0 : 23.0);
  }

  // The shop printer: "print_at_shop": true as the last key, unless "No receipt" was ticked.
  void printAtShop_data() {
    QTest::addColumn<bool>("shop");
    QTest::addColumn<bool>("noReceipt");
    QTest::addColumn<bool>("key");
    QTest::newRow("switch on") << true << false << true;
    QTest::newRow("switch on, no receipt") << true << true << false;
    QTest::newRow("switch off") << false << false << false;
  }
  void printAtShop() {
    QFETCH(bool, shop);
    QFETCH(bool, noReceipt);
    QFETCH(bool, key);
    TillRig rig(QStringLiteral("ravi"), shop);
    Till till(rig);
    QVERIFY(till.add(119));
    PayChoice choice = cash(150, 150);
    choice.noReceipt = noReceipt;
    QCoro::waitFor(till.screen->checkout(choice));
    const QByteArray body = rig.sales().first().body;
    // The match includes the key that follows, so it pins the place as well as the value. The next
    // check makes sure that an unwanted print leaves the key out altogether instead of sending
    // false.
    QCOMPARE(body.contains("\"print_at_shop\":true,\"client_uid\""), key);
    QCOMPARE(body.contains("print_at_shop"), key);
    QCOMPARE(till.done->shopPrint, key);
  }

  // A bill that can't be stored on the phone is not posted; the cart stays.
  void keepFailure() {
    TillRig rig;
    Till till(rig);
    QVERIFY(till.add(119));
    // Switched on only after the product is in the cart, so it is storing the bill that fails.
    rig.device.prefs.failWrites = true;
    QCoro::waitFor(till.screen->checkout(cash(150, 150)));
    // Storing comes before posting. A bill that was sent but not stored could not be sent again if
    // the answer got lost.
    QVERIFY(rig.sales().isEmpty());
    QCOMPARE(rig.queue.size(), 0);
    QCOMPARE(rig.stockOf(119), 14.0);
    QCOMPARE(till.cart->lines().size(), 1);
    QCOMPARE(till.snackTexts(kRed), QStringList{"The bill could not be saved on this phone. Try again."});
    // The flag must fall after a failure too, or the cashier could not try again.
    QVERIFY(!till.screen->checkingOut());
  }

  // The sale exactly as the backend receives it: keys in order, amounts and
  // quantities as decimals, ids and counts as whole numbers.
  void saleBytesOnTheWire() {
    // Compares the raw body and not parsed JSON, because parsing would hide the order of the keys
    // and the difference between 2.0 and 2.
    TillRig rig;
    Till till(rig);
    QVERIFY(till.add(101));
    QVERIFY(till.add(101));
    QVERIFY(till.add(119));
    till.cart->setBillDiscount(4.5);
    // 2 x 265 + 150 = 680, less 4.50 is 675.50, rounded to 676. The discount is sent as entered
    // and the payment as rounded.
    QCoro::waitFor(till.screen->checkout(cash(676, 676)));
    QVERIFY(till.done && till.done->sent);
    QCOMPARE(rig.sales().size(), 1);
    const QByteArray body = rig.sales().first().body;
    // The uid differs from bill to bill, so it is read from the request, checked for its form of
    // 16 small hex digits and then put into the expected bytes. The time comes out the same on
    // each run.
    const QString uid = rig.sales().first().json()->value(QStringLiteral("client_uid")).toString();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(uid).hasMatch());
    QCOMPARE(body,
             QByteArray(R"({"items":[)"
                        R"({"id":101,"quantity":2.0,"selling_price":265.0,"mrp":285.0,"discount":0.0,"tax_rate":5.0,)"
                        R"("is_free":false,"is_cold":false,"parent_cart_idx":null},)"
                        R"({"id":119,"quantity":1.0,"selling_price":150.0,"mrp":160.0,"discount":0.0,"tax_rate":18.0,)"
                        R"("is_free":false,"is_cold":false,"parent_cart_idx":null}],)"
                        R"("customer_id":null,"payments":{"cash":676.0,"card":0.0,"upi":0.0,"credit":0.0},)"
                        R"("discount":4.5,"notes":"","gift_card_no":"","loyalty_points_redeem":0,"carry_bags":[],)"
                        R"("client_uid":")") +
                 uid.toUtf8() + QByteArray(R"(","made_at":"2026-12-17T06:30:00.000Z"})"));
  }

  // While the bill is posted, scans and edits are refused with a clear message:
  // what is cleared afterwards is exactly what was billed.
  void cartLockedWhileTheBillIsSent() {
    TillRig rig;
    // The backend takes the post and never answers, which holds the checkout open while the test
    // tries to edit the cart. The API gives up after 1500 ms.
    rig.backend.setFault(TillRig::kSalePath, BackendFault::stall());
    rig.api.setStallTimeout(1500);
    Till till(rig);
    QVERIFY(till.add(119));
    auto task = till.screen->checkout(cash(150, 150));
    // Waits for the request to arrive, so the edits below fall within the post and not before it.
    QTRY_COMPARE(rig.sales().size(), 1);  // the post is under way
    QVERIFY(till.cart->locked());

    const QString locked = QStringLiteral("Wait — this bill is being sent. The cart can change once it is done.");
    till.submit(QStringLiteral("8901058851427"));  // Tata Tea by its barcode
    till.screen->plus(0);
    till.screen->minus(0);
    till.screen->removeLine(0);
    till.screen->clearBill();
    QSignalSpy sheets(till.screen, &TillScreen::lineSheetOpened);
    till.screen->openLine(0);
    QCOMPARE(sheets.size(), 0);
    // Six tries, six messages: the scan, plus, minus, remove, clear and opening the line. None of
    // them fails silently.
    QCOMPARE(till.snackTexts(kRed), QStringList(6, locked));
    QCOMPARE(till.cart->lines().size(), 1);
    QCOMPARE(till.cart->lines().first()->product.id(), 119);
    QCOMPARE(till.cart->lines().first()->qty, 1.0);

    QCoro::waitFor(std::move(task));  // the stalled post ends as no answer: the bill waits on the phone
    // The lock must go when the post ends without an answer too, or the till would be stuck until
    // a restart.
    QVERIFY(!till.cart->locked());
    QVERIFY(till.cart->isEmpty());
    QCOMPARE(rig.queue.size(), 1);
    // The stored bill is checked as well as the cart: the tea scanned during the post must not
    // have slipped into it.
    const QJsonArray items = rig.queue.bills().first().payload.value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first().toObject().value(QStringLiteral("id")).toInt(), 119);

    // Once the bill is done, the cart takes scans again.
    till.submit(QStringLiteral("8901058851427"));
    QCOMPARE(till.cart->lines().size(), 1);
    QCOMPARE(till.cart->lines().first()->product.id(), 101);
  }

  // A huge quantity typed in the line sheet is refused, so the bill stays readable
  // on the phone: it survives a restart and is sent.
  void hugeQuantityNeverLosesTheBill() {
    // Goes the whole way from the typed quantity to the bill read back after a restart, because a
    // bad total would only do its harm there.
    TillRig rig;
    rig.backend.setRefuseConnections(true);
    Till till(rig);
    QVERIFY(till.add(119));
    LineSheet sheet(till.cart, &rig.catalog, till.cart->lines().first());
    // The text is a valid, finite number, but 1e307 x 150 is beyond the largest double and would
    // become infinite. JSON has no way to write that, so the quantity must be refused before it
    // reaches the line.
    sheet.submitQty(QStringLiteral("1e307"));
    QCOMPARE(sheet.note(), QStringLiteral("Too large for one bill."));
    QCOMPARE(till.cart->lines().first()->qty, 1.0);
    QCOMPARE(till.cart->grandTotal(), 150.0);
    QCoro::waitFor(till.screen->checkout(cash(150, 150)));
    QVERIFY(till.done && !till.done->sent);

    // The next start of the app reads the bill back and sends it.
    BillQueue restarted(&rig.device.prefs, &rig.device.clock, &rig.device.random);
    QCoro::waitFor(restarted.load());
    QCOMPARE(restarted.waitingFor(rig.session.scope()), 1);
    QCOMPARE(restarted.bills().first().total, 150.0);
    rig.backend.setRefuseConnections(false);
    // The result is the number of bills sent, here the one that was waiting.
    QCOMPARE(QCoro::waitFor(restarted.sendAll(&rig.api, rig.session.scope())), 1);
  }

  // One cart, one sale: no second pay step while a checkout runs.
  void payHeldOffDuringCheckout() {
    // The stalled post keeps the checkout running long enough to try a second payment, and the
    // timeout then ends it.
    TillRig rig;
    rig.backend.setFault(TillRig::kSalePath, BackendFault::stall());
    rig.api.setStallTimeout(1500);
    Till till(rig);
    QVERIFY(till.add(119));
    QSignalSpy sheets(till.screen, &TillScreen::openPaySheet);
    QVERIFY(till.screen->canPay());
    auto task = till.screen->checkout(cash(150, 150));
    // Already true when checkout() hands back its task, before any event is handled, so a quick
    // second tap finds the till busy.
    QVERIFY(till.screen->checkingOut());
    QVERIFY(!till.screen->canPay());
    // Called directly, past the disabled button: startPay() must refuse by itself and open no
    // sheet.
    till.screen->startPay();
    QCOMPARE(sheets.size(), 0);
    QCoro::waitFor(std::move(task));  // the stalled post ends as no answer
    QVERIFY(!till.screen->checkingOut());
    QCOMPARE(rig.queue.size(), 1);
    // One request and one waiting bill, so the cart was sold exactly once.
    QCOMPARE(rig.sales().size(), 1);
  }
};

QTEST_MAIN(TestTillScreen)
#include "test_till_screen.moc"
