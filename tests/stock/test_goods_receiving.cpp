// Goods receiving, its line editor and the supplier search against the HTTPS test backend.
#include "i18n/i18n.h"
#include "screens/stock/line_editor.h"
#include "screens/stock/receive_screen.h"
#include "screens/stock/supplier_dialog.h"
#include "stock_rig.h"
#include "support/test_support.h"
#include "ui/ask_dialogs.h"

#include <QColor>
#include <QElapsedTimer>
#include <QVariantMap>

namespace {

// Drives the receiving screen, its line editor and the supplier dialog, and compares what they
// show with the requests and receipts the backend holds. A scan or search becomes a lookup, the
// lookup a line, and a save turns the lines into one receipt under a client uid. Where the screen
// asks for a choice by signal, the test connects an answer before it starts the search or save.
// Faults set on the rig refuse, hold, delay or drop single requests, and the tests then check that
// no scanned unit is lost or received twice.
const QString kMilk = QStringLiteral("8906020470020");  // 501 Nandini Toned Milk 500ml
const QString kBatter = QStringLiteral("8906036110019");  // 502 iD Idli Dosa Batter 1kg
const QString kNoInternetSave = QStringLiteral("Not saved — no internet. Your items are still here; try again.");

// The snack bars of the receiving screen: "text|colour" (colour "-" for the standard one).
struct ReceiveSnacks {
  // Records from construction on, so a test that wants just the later messages creates this late
  // or clears the spy first.
  explicit ReceiveSnacks(ReceiveScreen& s) : spy(&s, &ReceiveScreen::snackShown) {}
  QStringList texts() const {
    QStringList out;
    // Argument 2 says whether argument 1 carries a colour. A plain message ends in "|-", a red one
    // in "|#ffff4d6d", with the alpha pair first.
    for (const auto& call : spy)
      out << call.at(0).toString() + QLatin1Char('|') +
                 (call.at(2).toBool() ? call.at(1).value<QColor>().name(QColor::HexArgb) : QStringLiteral("-"));
    return out;
  }
  // Left open to the tests, which clear it after the scans so that the messages of a save are
  // compared alone.
  QSignalSpy spy;
};

// Answers every pick sheet with the product of that id (0: closed without a choice).
void answerPicks(ReceiveScreen& s, qint64 id, QList<QVariantList>* shown = nullptr) {
  // Runs inside the emission, so the answer is given before the signal returns. Connections add
  // up: disconnect the earlier one before calling this again on the same screen, or both answer
  // the next sheet. What `shown` points to must live as long as sheets can open.
  QObject::connect(&s, &ReceiveScreen::pickProduct, &s, [&s, id, shown](const QVariantList& rows) {
    if (shown)
      shown->append(rows);
    // An invalid QVariant stands for a sheet closed without a choice, which is why 0 can't be used
    // as a product id here.
    s.productPicked(id ? QVariant(id) : QVariant());
  });
}

// Closes the success dialog as soon as it shows.
void closeSaved(ReceiveScreen& s) {
  // Queued, so savedClosed runs from the event loop after the emission of showSaved has returned
  // and not in the middle of it.
  QObject::connect(&s, &ReceiveScreen::showSaved, &s, [&s] { s.savedClosed(); }, Qt::QueuedConnection);
}

QString uidOf(const BackendRequest& r) { return bodyOf(r).value(QStringLiteral("client_uid")).toString(); }

// The index follows the order on screen, newest line first, and has to be in range, since at()
// doesn't check it in release builds.
QVariantMap lineRow(const ReceiveScreen& s, int i) { return s.lineRows().at(i).toMap(); }

// The quantities the backend holds as received, by product, over every saved receipt.
QMap<qint64, double> received(StockRig& rig) {
  // A product missing from the map starts at 0, so quantities add up over receipts: milk with 1 in
  // each of two receipts gives {501: 2}. Free quantities are not counted.
  QMap<qint64, double> out;
  for (const QJsonValue& p : rig.store().value(QStringLiteral("purchases")).toArray())
    for (const QJsonValue& l : p.toObject().value(QStringLiteral("lines")).toArray())
      out[l.toObject().value(QStringLiteral("product_id")).toInteger()] += l.toObject().value(QStringLiteral("qty")).toDouble();
  return out;
}

}  // namespace

// Qt Test runs the private slots in the order they stand here; a slot ending in _data fills the
// rows for the slot of the same name, which runs once per row. Tests that need a backend build
// their own StockRig, so receipts, faults and the request log start afresh in each.
class TestGoodsReceiving : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The expected texts below are English, so the language is fixed before the first test.
  void initTestCase() { QCoro::waitFor(i18n::setLang(QStringLiteral("en"))); }
  // The presenter is shared by the whole program and runs after every test, also a failed one.
  // Without the reset, the one from editorExpiry would stay behind with a reference to a local
  // string that is gone.
  void cleanup() { ask::setPresenter({}); }

  void madeWithRecentReceipts() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    QCOMPARE(s.clientUid().size(), 16);
    // The screen asks for the recent receipts by itself when made, so the test polls for the
    // answer instead of calling loadRecent.
    QTRY_COMPARE(s.recent().size(), 2);
    QCOMPARE(s.supplierText(), QStringLiteral("Choose the supplier"));
    const QVariantMap draft = s.recentRows().at(0).toMap();
    QVERIFY(draft.value("draft").toBool());
    QCOMPARE(draft.value("first").toString(), QStringLiteral("#3050 · Nandini Dairy Distributors ND-88412"));
    QCOMPARE(draft.value("second").toString(), QStringLiteral("2026-12-16 · 2 items · waiting for the office"));
    QCOMPARE(s.recentRows().at(1).toMap().value("second").toString(), QStringLiteral("2026-12-15 · 6 items · finalized"));

    // A failed recent request changes nothing.
    rig.backend.setRefuseConnections(true);
    // Awaited to its end, so the check after it sees the state once the failure was handled: the
    // two rows from before are still there.
    QCoro::waitFor(s.loadRecent());
    QCOMPARE(s.recent().size(), 2);
  }

  // The catalogue knows the code: the first scan asks the backend by product id, the second nothing.
  void scanTwice() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    ReceiveSnacks snacks(s);
    // The search takes its text as an argument; the query is set as well so that its clearing
    // after the scan can be seen.
    s.setQuery(kMilk);
    QCoro::waitFor(s.search(kMilk));
    QCOMPARE(s.query(), QString());
    QCoro::waitFor(s.search(kMilk));
    QCOMPARE(snacks.texts(), (QStringList{"Nandini Toned Milk 500ml × 1|-", "Nandini Toned Milk 500ml × 2|-"}));
    QCOMPARE(s.lines().size(), 1);
    QCOMPARE(s.lines().first()->qty, 2.0);
    const auto lookups = rig.requests(QStringLiteral("/receive/lookup"));
    // Two scans but one lookup: the second finds product 501 on the screen and raises its quantity
    // from 1 to 2 without asking.
    QCOMPARE(lookups.size(), 1);
    QCOMPARE(lookups.first().rawQuery, QByteArray("product_id=501"));
    // Values from the catalogue; no source named.
    const ReceiveLine& line = *s.lines().first();
    QCOMPARE(line.unitPrice, 22.5);
    QCOMPARE(line.mrp, 24.0);
    QCOMPARE(line.from, QString());
    QVERIFY(!line.expiry);
    QCOMPARE(lineRow(s, 0).value("subtitle").toString(), QStringLiteral("cost ₹22.50 · MRP ₹24.00 · no expiry"));
    QCOMPARE(lineRow(s, 0).value("qtyText").toString(), QStringLiteral("× 2"));
    QCOMPARE(lineRow(s, 0).value("key").toString(), QStringLiteral("recv-line-501"));
  }

  // A code only the backend knows, for a product already on the screen, raises that line.
  void backendMapsToALineOnScreen() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    QCoro::waitFor(s.search(kMilk));
    // Gives the milk a new barcode in the backend alone; the app's catalogue was fetched at
    // sign-in and still has the old one. JSON values are copies, so each changed level is put back
    // from the inside out: product, list, stores. `catalog` is a reference, so the last insert
    // reaches the backend.
    QJsonObject& catalog = rig.backend.data(QStringLiteral("catalog"));
    QJsonObject stores = catalog.value(QStringLiteral("stores")).toObject();
    QJsonArray products = stores.value(QStringLiteral("mg-road")).toArray();
    QJsonObject milk = products[0].toObject();
    milk.insert(QStringLiteral("barcode"), QStringLiteral("8906020470099"));
    products[0] = milk;
    stores.insert(QStringLiteral("mg-road"), products);
    catalog.insert(QStringLiteral("stores"), stores);

    // Without a product id the lookup goes out by code. The answer names product 501, which has a
    // line already, so that line goes to 2 and no second one appears.
    const QString message = QCoro::waitFor(s.add(QStringLiteral("8906020470099"), std::nullopt));
    QCOMPARE(message, QStringLiteral("Nandini Toned Milk 500ml × 2"));
    QCOMPARE(s.lines().size(), 1);
    QCOMPARE(rig.requests(QStringLiteral("/receive/lookup")).last().rawQuery, QByteArray("code=8906020470099"));
  }

  // `fault` picks what is set up in the backend before the search; `told` is the message without
  // its colour part.
  void lookupFailures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fault");  // "", "offline", "refused", "no line"
    QTest::addColumn<QString>("told");
    QTest::newRow("unknown code, trimmed") << "  000111 " << "" << "000111 — No product with this barcode.";
    QTest::newRow("one letter goes to the backend as a code") << "a" << "" << "a — No product with this barcode.";
    // The batter is in the catalogue, yet offline it gives no line: a known barcode still needs
    // the backend's answer before anything is added.
    QTest::newRow("offline") << kBatter << "offline" << "Receiving needs the internet.";
    // A 200 answer that holds no line is told to the user just like a missing connection.
    QTest::newRow("an answer without a line") << kBatter << "no line" << "Receiving needs the internet.";
    QTest::newRow("refused") << kBatter << "refused" << "Receiving is closed for stock taking.";
  }
  void lookupFailures() {
    QFETCH(QString, text);
    QFETCH(QString, fault);
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    ReceiveSnacks snacks(s);
    // Set after the screen is made and before the search, so that the lookup meets the fault.
    if (fault == QLatin1String("offline"))
      rig.backend.setRefuseConnections(true);
    else if (fault == QLatin1String("no line"))
      rig.fault(QStringLiteral("/receive/lookup"), BackendFault::answer(200, QJsonObject{{"ok", true}}));
    else if (fault == QLatin1String("refused"))
      rig.fault(QStringLiteral("/receive/lookup"),
                BackendFault::answer(BackendReply::error(409, QStringLiteral("Receiving is closed for stock taking."))));
    s.setQuery(text);
    QCoro::waitFor(s.search(text));
    // Each entry is "text|colour", so the part before the first bar is the text of the first
    // message. "a — No product with this barcode.|-" gives "a — No product with this barcode.",
    // which works because none of these messages holds a bar.
    QTEST(snacks.texts().join('|').section('|', 0, 0), "told");
    QVERIFY(s.lines().isEmpty());
    QCOMPARE(s.query(), QString());  // cleared all the same
  }

  // Every catalogue match is offered in the pick sheet, even a single one.
  void pickSheet() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    QList<QVariantList> sheets;
    // Connected before the search, as the sheet opens while the search runs and the search goes on
    // with the answer.
    answerPicks(s, 503, &sheets);
    QCoro::waitFor(s.search(QStringLiteral("idli")));
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets.first().size(), 2);
    QStringList codes;
    for (const QVariant& row : sheets.first())
      codes << row.toMap().value("barcode").toString();
    // Sorted because the order of the rows in the sheet is not what is tested here.
    codes.sort();
    QCOMPARE(codes, (QStringList{QStringLiteral("8901042952352"), kBatter}));
    QCOMPARE(s.lines().size(), 1);
    QCOMPARE(s.lines().first()->productId, 503);
    QCOMPARE(rig.requests(QStringLiteral("/receive/lookup")).last().rawQuery, QByteArray("product_id=503"));

    // Drops every receiver of this signal. Otherwise the first answer, 503, would still be given
    // to the next sheet, ahead of 504.
    QObject::disconnect(&s, &ReceiveScreen::pickProduct, nullptr, nullptr);
    answerPicks(s, 504, &sheets);
    QCoro::waitFor(s.search(QStringLiteral("sambar")));
    QCOMPARE(sheets.size(), 2);
    QCOMPARE(sheets.last().size(), 1);
    QCOMPARE(s.lines().size(), 2);
    QCOMPARE(s.lines().first()->productId, 504);  // newest first

    // Closed without a choice: nothing added, no message, the text stays.
    QObject::disconnect(&s, &ReceiveScreen::pickProduct, nullptr, nullptr);
    answerPicks(s, 0);
    // Created after the two earlier picks, so their messages don't count and an empty list means
    // this search said nothing.
    ReceiveSnacks snacks(s);
    s.setQuery(QStringLiteral("rice"));
    QCoro::waitFor(s.search(QStringLiteral("rice")));
    QCOMPARE(s.lines().size(), 2);
    QVERIFY(snacks.texts().isEmpty());
    QCOMPARE(s.query(), QStringLiteral("rice"));

    // A picked product that the backend no longer has: the message has no code before it.
    QObject::disconnect(&s, &ReceiveScreen::pickProduct, nullptr, nullptr);
    answerPicks(s, 507);
    // For this one lookup only. The product was chosen by id and no code was scanned, so the part
    // before the dash is empty; the typed "ponni" is not used in its place.
    rig.fault(QStringLiteral("/receive/lookup"), BackendFault::answer(BackendReply::error(404, QStringLiteral("gone"))), 1);
    QCoro::waitFor(s.search(QStringLiteral("ponni")));
    QCOMPARE(snacks.texts(), QStringList{QStringLiteral(" — No product with this barcode.|-")});
  }

  // The chosen supplier goes with later lookups; lines already there keep their values.
  void supplierChoice() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    // Looked up before a supplier is chosen, so this line can show that a later choice leaves its
    // cost of 84.00 alone.
    QCoro::waitFor(s.search(kBatter));
    connect(&s, &ReceiveScreen::pickSupplier, &s, [&s] {
      s.supplierPicked(QVariantMap{{"id", 7}, {"name", "Nandini Dairy Distributors"}, {"contact", ""}});
    });
    QCoro::waitFor(s.supplier());
    QCOMPARE(s.supplierId(), std::optional<qint64>(7));
    QCOMPARE(s.supplierText(), QStringLiteral("Nandini Dairy Distributors"));
    QCoro::waitFor(s.search(kMilk));
    // The supplier id is added to the lookup, and the backend answers with that supplier's last
    // price: 21.75 where the catalogue alone gives 22.50.
    QCOMPARE(rig.requests(QStringLiteral("/receive/lookup")).last().rawQuery, QByteArray("product_id=501&supplier_id=7"));
    const ReceiveLine& milk = *s.lines().first();
    QCOMPARE(milk.unitPrice, 21.75);
    QCOMPARE(milk.from, QStringLiteral("last receipt · Nandini Dairy Distributors · 16-12-2026"));
    QCOMPARE(s.lines().last()->unitPrice, 84.0);

    // Cancel keeps the earlier choice.
    QObject::disconnect(&s, &ReceiveScreen::pickSupplier, nullptr, nullptr);
    // An invalid QVariant is the cancel; the screen must not take it as "no supplier" and drop id
    // 7.
    connect(&s, &ReceiveScreen::pickSupplier, &s, [&s] { s.supplierPicked(QVariant()); });
    QCoro::waitFor(s.supplier());
    QCOMPARE(s.supplierId(), std::optional<qint64>(7));
  }

  void totalsAndEditorClose() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    QCoro::waitFor(s.search(kMilk));
    QCoro::waitFor(s.search(kBatter));
    QSignalSpy opened(&s, &ReceiveScreen::lineEditorOpened);
    // Lines stand newest first, so the batter scanned second is at 0 and the milk at 1.
    LineEditor* editor = s.edit(1);  // the milk, added first
    QCOMPARE(opened.size(), 1);
    editor->setText(QStringLiteral("qty"), QStringLiteral("2"));
    editor->setText(QStringLiteral("cost"), QStringLiteral("10"));
    editor->setText(QStringLiteral("free"), QStringLiteral("1"));
    editor->done();
    s.lineEditorClosed(editor);
    QCOMPARE(lineRow(s, 1).value("subtitle").toString(), QStringLiteral("cost ₹10.00 · MRP ₹24.00 · +1 free · no expiry"));
    // 2 × 10.00 for the milk plus 1 × 84.00 for the batter. The free unit adds nothing.
    QCOMPARE(s.total(), 104.0);
    QCOMPARE(s.barText(), QStringLiteral("2 items · ₹104.00"));

    // Removed in the editor, or set to 0: off the list when it closes.
    editor = s.edit(0);
    editor->remove();
    // remove() leaves the list as it is; the line goes when the screen hears that the editor
    // closed. Both steps are needed, in this order.
    QCOMPARE(s.lines().size(), 2);
    s.lineEditorClosed(editor);
    QCOMPARE(s.lines().size(), 1);
    QCOMPARE(s.total(), 20.0);
    QCOMPARE(s.barText(), QStringLiteral("1 items · ₹20.00"));
    editor = s.edit(0);
    // A quantity of 0 applied by Done counts as removal, again not before the editor is closed.
    editor->setText(QStringLiteral("qty"), QStringLiteral("0"));
    editor->done();
    s.lineEditorClosed(editor);
    QVERIFY(s.lines().isEmpty());
    QVERIFY(!s.hasLines());
  }

  void saveSendsTheReceipt() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    QCoro::waitFor(s.search(kMilk));
    QCoro::waitFor(s.search(kBatter));
    LineEditor* editor = s.edit(0);
    editor->setText(QStringLiteral("cost"), QStringLiteral("12.345"));
    editor->done();
    // Set on the line directly instead of through the date picker. It comes before
    // lineEditorClosed, and the row checked next shows it.
    s.lines().first()->expiry = QDate(2027, 3, 5);
    s.lineEditorClosed(editor);
    // The row rounds 12.345 to ₹12.35, while the request further down still carries 12.345:
    // rounding is for display and must not reach the line.
    QCOMPARE(lineRow(s, 0).value("subtitle").toString(), QStringLiteral("cost ₹12.35 · MRP ₹100.00 · exp 5-3-2027"));
    const QString uid = s.clientUid();
    QSignalSpy saved(&s, &ReceiveScreen::showSaved);
    closeSaved(s);
    // Lets the request made by the constructor arrive first. The second one counted at the end is
    // then surely due to the save.
    QTRY_COMPARE(rig.requests(QStringLiteral("/receive/recent")).size(), 1);
    QCoro::waitFor(s.save());

    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().at(0).toString(), QStringLiteral("Draft receipt saved #3051"));
    QCOMPARE(saved.first().at(1).toString(),
             QStringLiteral("The office checks the invoice and finalizes it on the website — the stock is added then."));
    const QJsonObject body = bodyOf(rig.requests(QStringLiteral("/receive")).first());
    QCOMPARE(body.value("client_uid").toString(), uid);
    QVERIFY(body.value("supplier_id").isNull());
    QCOMPARE(body.value("invoice_no"), QJsonValue(QString()));
    const QJsonArray lines = body.value("lines").toArray();
    QCOMPARE(lines.size(), 2);
    // The request lists the lines in the order they were scanned, the reverse of the screen.
    // Comparing objects treats 1 and 1.0 as equal and ignores the order of keys, which is why the
    // raw body is compared as well.
    QCOMPARE(lines[0].toObject(), (QJsonObject{{"product_id", 501}, {"qty", 1}, {"free_qty", 0}, {"unit_price", 22.5},
                                               {"mrp", 24}, {"tax_rate", 0}, {"expiry_date", QJsonValue::Null}}));
    QCOMPARE(lines[1].toObject(), (QJsonObject{{"product_id", 502}, {"qty", 1}, {"free_qty", 0}, {"unit_price", 12.345},
                                               {"mrp", 100}, {"tax_rate", 5}, {"expiry_date", "2027-03-05"}}));
    // As sent: keys in their fixed order, the id whole, quantities and amounts decimals.
    QCOMPARE(rig.requests(QStringLiteral("/receive")).first().body,
             QStringLiteral(R"({"client_uid":"%1","supplier_id":null,"invoice_no":"","lines":[)"
                            R"({"product_id":501,"qty":1.0,"free_qty":0.0,"unit_price":22.5,"mrp":24.0,"tax_rate":0.0,)"
                            R"("expiry_date":null},)"
                            R"({"product_id":502,"qty":1.0,"free_qty":0.0,"unit_price":12.345,"mrp":100.0,"tax_rate":5.0,)"
                            R"("expiry_date":"2027-03-05"}]})")
                 .arg(uid)
                 .toUtf8());

    // The next receipt: empty, a new uid, the recent list asked again.
    QVERIFY(s.lines().isEmpty());
    QVERIFY(!s.busy());
    // A uid used again would make the backend take the next receipt for a repeat of this one.
    QVERIFY(s.clientUid() != uid);
    QTRY_COMPARE(rig.requests(QStringLiteral("/receive/recent")).size(), 2);
    QTRY_COMPARE(s.recent().size(), 3);
  }

  // Failed saves keep everything, the same uid goes out until one succeeds.
  void uidKeptUntilASaveSucceeds() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    ReceiveSnacks snacks(s);
    closeSaved(s);
    QCoro::waitFor(s.search(kMilk));
    connect(&s, &ReceiveScreen::pickSupplier, &s, [&s] { s.supplierPicked(QVariantMap{{"id", 8}, {"name", "Sri Lakshmi Traders"}}); });
    QCoro::waitFor(s.supplier());
    s.setInvoice(QStringLiteral("  SLT/2301 "));
    const QString uid = s.clientUid();
    // Forgets the message of the scan, so that the two failed saves are all that is compared.
    snacks.spy.clear();

    rig.backend.setRefuseConnections(true);
    QCoro::waitFor(s.save());
    rig.backend.setRefuseConnections(false);
    // Answers one save with 422 and is then used up. Unlike the refused connection before it, this
    // request does arrive and is logged.
    rig.fault(QStringLiteral("/receive"), BackendFault::answer(BackendReply::error(422, QStringLiteral("Invoice number is taken."))), 1);
    QCoro::waitFor(s.save());
    QCOMPARE(snacks.texts(), (QStringList{kNoInternetSave + "|#ffff4d6d", "Invoice number is taken.|#ffff4d6d"}));
    QCOMPARE(s.lines().size(), 1);
    // The typed blanks stay in the field; the invoice number is trimmed only in the request,
    // checked below as "SLT/2301".
    QCOMPARE(s.invoice(), QStringLiteral("  SLT/2301 "));
    QCOMPARE(s.clientUid(), uid);

    // Dropped after the backend kept it: the retry gets the first answer, one receipt.
    rig.fault(QStringLiteral("/receive"), BackendFault::dropAfterCommit(), 1);
    QCoro::waitFor(s.save());
    QCOMPARE(s.lines().size(), 1);
    QSignalSpy saved(&s, &ReceiveScreen::showSaved);
    // Sends the same uid again. The backend recognises it and answers with receipt #3051, so the
    // store ends up with one purchase and not two.
    QCoro::waitFor(s.save());
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().at(0).toString(), QStringLiteral("Draft receipt saved #3051"));
    QCOMPARE(rig.store().value("purchases").toArray().size(), 1);

    const auto posts = rig.requests(QStringLiteral("/receive"));
    // The 422, the dropped answer and the retry.
    QCOMPARE(posts.size(), 3);  // the refused connection never arrived
    for (const auto& p : posts)
      QCOMPARE(uidOf(p), uid);
    QCOMPARE(bodyOf(posts.last()).value("supplier_id"), QJsonValue(8));
    QCOMPARE(bodyOf(posts.last()).value("invoice_no"), QJsonValue("SLT/2301"));
    // A new receipt: a new uid, the same supplier, no invoice.
    QVERIFY(s.clientUid() != uid);
    QCOMPARE(s.supplierText(), QStringLiteral("Sri Lakshmi Traders"));
    QCOMPARE(s.invoice(), QString());
    QCoro::waitFor(s.search(kMilk));
    QCoro::waitFor(s.save());
    // This save follows a successful one, so it must not carry the uid that the three earlier
    // requests shared.
    QVERIFY(uidOf(rig.requests(QStringLiteral("/receive")).last()) != uid);
  }

  // A save the backend kept whose answer was lost: the next save sends that request
  // again as it was (same uid, same lines), and what was scanned after it goes in a
  // receipt of its own. Every scanned unit is received exactly once.
  void lostAnswerLosesNoScannedGoods() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    ReceiveSnacks snacks(s);
    QSignalSpy saved(&s, &ReceiveScreen::showSaved);
    closeSaved(s);
    QCoro::waitFor(s.search(kMilk));
    const QString uid = s.clientUid();
    // The backend stores the receipt and then drops the connection. To the app this looks the same
    // as having no internet, though the milk is already received.
    rig.fault(QStringLiteral("/receive"), BackendFault::dropAfterCommit(), 1);
    snacks.spy.clear();
    QCoro::waitFor(s.save());
    QCOMPARE(snacks.texts(), QStringList{kNoInternetSave + "|#ffff4d6d"});
    QCOMPARE(received(rig), (QMap<qint64, double>{{501, 1}}));  // kept, though its answer was lost

    QCoro::waitFor(s.search(kBatter));
    QCoro::waitFor(s.search(kMilk));  // milk grows to 2
    // One call, two requests. The first repeats the unanswered receipt with 1 milk; the second,
    // under a new uid, holds what came later: 1 batter and the 1 milk by which the line grew.
    QCoro::waitFor(s.save());
    const auto posts = rig.requests(QStringLiteral("/receive"));
    QCOMPARE(posts.size(), 3);
    // Compared byte for byte. Had the milk's new quantity of 2 gone out under the old uid, the
    // backend would have answered with the receipt it already had, and the added unit would be
    // lost.
    QCOMPARE(posts[1].body, posts[0].body);  // the unanswered request, unchanged
    QVERIFY(uidOf(posts[2]) != uid);
    const QJsonArray rest = bodyOf(posts[2]).value(QStringLiteral("lines")).toArray();
    QCOMPARE(rest.size(), 2);
    // Both receipts are announced, so the success dialog shows twice for this single save.
    QCOMPARE(saved.size(), 2);
    QVERIFY(s.lines().isEmpty());
    QVERIFY(!s.busy());
    // Milk is 1 from the repeated receipt plus 1 from the second; batter is 1 from the second.
    QCOMPARE(received(rig), (QMap<qint64, double>{{501, 2}, {502, 1}}));
    QCOMPARE(rig.store().value(QStringLiteral("purchases")).toArray().size(), 2);
  }

  // A save held back by the backend while a line grows: the line keeps only what the
  // saved receipt did not hold, a line added meanwhile stays whole, and saving again
  // receives every scanned unit exactly once.
  void linesChangedDuringSaveStay() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    closeSaved(s);
    QCoro::waitFor(s.search(kMilk));
    QCoro::waitFor(s.search(kBatter));
    QCoro::waitFor(s.search(QStringLiteral("8901042952352")));  // 503
    rig.fault(QStringLiteral("/receive"), BackendFault::hold(), 1);
    // The running save is kept in a variable, because the test has to go on while the backend
    // holds the answer and wait for the end later.
    auto saving = s.save();
    QVERIFY(s.busy());
    // The request has to be at the backend before the lines change; only then is it certain that
    // the scans below are not part of it.
    QTRY_COMPARE(rig.requests(QStringLiteral("/receive")).size(), 1);
    s.save();  // a second save while one runs does nothing
    QCoro::waitFor(s.search(kMilk));                            // milk grows to 2
    QCoro::waitFor(s.search(QStringLiteral("8901862100013")));  // 504 is new
    // Lets the held answer go and returns how many requests were waiting. One shows that the
    // second save() sent nothing.
    QCOMPARE(rig.backend.releaseHeld(StockRig::kBase + QStringLiteral("/receive")), 1);
    QCoro::waitFor(std::move(saving));
    QCOMPARE(rig.requests(QStringLiteral("/receive")).size(), 1);
    QList<qint64> left;
    for (const auto& l : s.lines())
      left << l->productId;
    // 502 and 503 were saved whole and are gone. 504 came during the save and stays, and the milk
    // keeps 2 − 1 = 1.
    QCOMPARE(left, (QList<qint64>{504, 501}));
    QCOMPARE(s.lines().last()->qty, 1.0);

    QCoro::waitFor(s.save());
    QVERIFY(s.lines().isEmpty());
    QCOMPARE(received(rig), (QMap<qint64, double>{{501, 2}, {502, 1}, {503, 1}, {504, 1}}));
  }

  // What a line keeps after a save, by what happened to it while the save was held back.
  void lineChangedDuringSave_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<double>("qty");   // left on the line; -1: the line is gone
    QTest::addColumn<double>("free");
    QTest::newRow("unchanged") << "" << -1.0 << 0.0;
    QTest::newRow("scanned again") << "scan" << 1.0 << 0.0;
    QTest::newRow("quantity raised in the editor") << "qty 5" << 3.0 << 0.0;
    QTest::newRow("free quantity raised") << "free 4" << 0.0 << 3.0;
    QTest::newRow("quantity lowered") << "qty 1" << -1.0 << 0.0;
    QTest::newRow("cost changed") << "cost 99" << -1.0 << 0.0;
  }
  void lineChangedDuringSave() {
    QFETCH(QString, change);
    QFETCH(double, qty);
    QFETCH(double, free);
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    closeSaved(s);
    QCoro::waitFor(s.search(kMilk));
    // Holds the line itself, so the values set below, before and during the save, are the ones the
    // screen works with.
    const auto milk = s.lines().first();
    milk->qty = 2;
    milk->freeQty = 1;
    rig.fault(QStringLiteral("/receive"), BackendFault::hold(), 1);
    auto saving = s.save();
    QTRY_COMPARE(rig.requests(QStringLiteral("/receive")).size(), 1);
    // Splitting an empty text gives a list with one empty word. first() is therefore valid for the
    // "unchanged" row, and none of the branches applies.
    const QStringList words = change.split(QLatin1Char(' '));
    if (words.first() == QLatin1String("scan"))
      QCoro::waitFor(s.search(kMilk));
    else if (words.first() == QLatin1String("qty"))
      milk->qty = words.last().toDouble();
    else if (words.first() == QLatin1String("free"))
      milk->freeQty = words.last().toDouble();
    else if (words.first() == QLatin1String("cost"))
      milk->unitPrice = words.last().toDouble();
    QCOMPARE(rig.backend.releaseHeld(StockRig::kBase + QStringLiteral("/receive")), 1);
    QCoro::waitFor(std::move(saving));
    // A negative quantity in the table means that no line may be left, so there is nothing further
    // to compare.
    if (qty < 0) {
      QVERIFY(s.lines().isEmpty());
      return;
    }
    QCOMPARE(s.lines().size(), 1);
    QCOMPARE(s.lines().first()->qty, qty);
    QCOMPARE(s.lines().first()->freeQty, free);
  }

  void saveWithNothingDoesNothing() {
    StockRig rig;
    ReceiveScreen s(&rig.api, &rig.catalog);
    QCoro::waitFor(s.save());
    // Gives a request sent late the time to reach the log before its absence is checked.
    QTest::qWait(50);
    QCOMPARE(rig.requests(QStringLiteral("/receive")).size(), 0);
  }

  // ---- the line editor

  void editorFields_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");  // the line field after Done
    QTest::addColumn<double>("value");
    QTest::newRow("letters leave the quantity") << "qty" << "abc" << "qty" << 3.0;
    QTest::newRow("a minus sign gives free 0") << "free" << "-5" << "freeQty" << 0.0;
    QTest::newRow("two thousand million is capped") << "qty" << "2000000000" << "qty" << 1000000000.0;
    QTest::newRow("cost keeps three decimals") << "cost" << "12.345" << "unitPrice" << 12.345;
    QTest::newRow("blanks around a number") << "mrp" << " 99.5 " << "mrp" << 99.5;
    QTest::newRow("GST") << "tax" << "12" << "taxRate" << 12.0;
    QTest::newRow("an empty field leaves it") << "tax" << "" << "taxRate" << 18.0;
  }
  void editorFields() {
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    // The starting values differ from the results expected of a change, so a field left alone
    // can't pass for one that was set: free starts at 1 and has to become 0.
    auto line = std::make_shared<ReceiveLine>();
    line->name = QStringLiteral("Soap");
    line->qty = 3;
    line->freeQty = 1;
    line->unitPrice = 12.5;
    line->mrp = 20;
    line->taxRate = 18;
    LineEditor editor(line);
    QCOMPARE(editor.text("qty"), QStringLiteral("3"));
    QCOMPARE(editor.text("cost"), QStringLiteral("12.50"));
    QCOMPARE(editor.text("mrp"), QStringLiteral("20.00"));
    QCOMPARE(editor.text("tax"), QStringLiteral("18"));
    QCOMPARE(editor.fromLine(), QString());
    QSignalSpy closing(&editor, &LineEditor::closeRequested);
    editor.setText(key, typed);
    editor.done();
    QCOMPARE(closing.size(), 1);
    // Read after Done and looked up by the name in the `field` column. A name not in this table
    // would read as 0.0, so a new row has to use one of these five.
    const QHash<QString, double> now{{"qty", line->qty}, {"freeQty", line->freeQty}, {"unitPrice", line->unitPrice},
                                     {"mrp", line->mrp}, {"taxRate", line->taxRate}};
    QTEST(now.value(field), "value");
  }

  // An expiry is set at once; typed numbers reach the line only through Done.
  void editorExpiry() {
    StockRig rig;  // the app's clock: 17-12-2026
    auto line = std::make_shared<ReceiveLine>();
    line->name = QStringLiteral("Paneer");
    line->from = QStringLiteral("last receipt");
    LineEditor editor(line);
    QCOMPARE(editor.fromLine(), QStringLiteral("Filled from: last receipt"));
    QCOMPARE(editor.expiryTitle(), QStringLiteral("Expiry date (if printed)"));
    // Counted from 17-12-2026: 30 days back is 17-11-2026, 3650 days on is 14-12-2036, three days
    // short of ten years because of the leap days, and 180 days on is 15-6-2027.
    QCOMPARE(editor.range().first, QDate(2026, 11, 17));
    QCOMPARE(editor.range().last, QDate(2036, 12, 14));
    QCOMPARE(editor.range().initial, QDate(2027, 6, 15));

    QString shown;
    // Stands in for the dialog on screen. It notes the day selected at opening before it accepts
    // another, since accept() ends the question that pickExpiry is waiting on.
    ask::setPresenter([&shown](QObject*, AskDialog* dialog) {
      auto* date = qobject_cast<AskDate*>(dialog);
      shown = date->picker()->selected().toString(Qt::ISODate);
      dialog->accept(QStringLiteral("2027-03-05"));
    });
    // Typed but not confirmed: the expiry picked next must reach the line without taking this 9
    // along.
    editor.setText(QStringLiteral("qty"), QStringLiteral("9"));
    QCoro::waitFor(editor.pickExpiry());
    QCOMPARE(shown, QStringLiteral("2027-06-15"));
    QCOMPARE(line->expiry, std::optional<QDate>(QDate(2027, 3, 5)));
    QCOMPARE(editor.expiryTitle(), QStringLiteral("Expiry: 5-3-2027"));
    QCOMPARE(line->qty, 1.0);  // not applied without Done
    // With an expiry set, the picker opens on that date and no longer on the day 180 days ahead.
    QCOMPARE(editor.range().initial, QDate(2027, 3, 5));

    ask::setPresenter([](QObject*, AskDialog* dialog) { dialog->cancel(); });
    QCoro::waitFor(editor.pickExpiry());
    QCOMPARE(line->expiry, std::optional<QDate>(QDate(2027, 3, 5)));
    editor.clearExpiry();
    QVERIFY(!line->expiry);
    QVERIFY(!editor.hasExpiry());
  }

  // The picker's days count from today's date in India, whatever the device's zone.
  void editorDaysInIndiaTime_data() {
    test_support::indiaDayRows();
  }

  void editorDaysInIndiaTime() {
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, zone);
    QFETCH(QDate, today);
    StockRig rig;
    // Set before the editor is made. India is 5:30 ahead of UTC, so at 19:00 UTC on 17 December it
    // is already the 18th there, and the first day offered is 18 November.
    rig.device.clock.current = now;
    test_support::DeviceZone device(zone);
    LineEditor editor(std::make_shared<ReceiveLine>());
    QCOMPARE(editor.range().first, today.addDays(-30));
    QCOMPARE(editor.range().last, today.addDays(3650));
    QCOMPARE(editor.range().initial, today.addDays(180));
  }

  // ---- the supplier search

  void supplierSearch() {
    StockRig rig;
    SupplierDialog d(&rig.api);
    const QString path = QStringLiteral("/suppliers");
    QElapsedTimer sinceTyping;
    // Started before find(), so the measured time can't come out shorter than the real wait.
    sinceTyping.start();
    d.find(QString());
    QVERIFY(d.loading());
    QTRY_COMPARE(rig.requests(path).size(), 1);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(sinceTyping.elapsed() >= SupplierDialog::kDebounceMs * 95 / 100, "the search did not wait 300 ms");
    QTRY_VERIFY(!d.loading());
    QCOMPARE(rig.requests(path).size(), 1);
    // An empty text sends no q parameter at all and brings the full list.
    QCOMPARE(rig.requests(path).first().rawQuery, QByteArray());
    QCOMPARE(d.results().size(), 3);
    QCOMPARE(d.resultRows().at(0).toMap().value("contact").toString(), QStringLiteral("Prakash · 98450 11223"));
    QCOMPARE(d.resultRows().at(1).toMap().value("contact").toString(), QString());  // name alone
    QCOMPARE(d.supplierAt(2).toMap().value("id").toInt(), 9);

    // Three letters within 300 ms of each other: one request with all three.
    d.find(QStringLiteral("a"));
    d.find(QStringLiteral("an"));
    d.find(QStringLiteral("ani"));
    // Loading is on from the first letter, before a request goes out, so waiting for it to end
    // covers the debounce and the answer.
    QVERIFY(d.loading());
    QCOMPARE(d.results().size(), 3);  // the earlier rows stay meanwhile
    QTRY_VERIFY(!d.loading());
    // One from the empty search and one for "ani"; "a" and "an" were replaced before their 300 ms
    // were over.
    QCOMPARE(rig.requests(path).size(), 2);
    QCOMPARE(rig.requests(path).last().queryValue("q"), QStringLiteral("ani"));
    QCOMPARE(d.results().size(), 1);  // Anita Rao, Metro Cash & Carry

    d.find(QStringLiteral("zzz"));
    QTRY_VERIFY(!d.loading());
    QVERIFY(d.results().isEmpty());
    QCOMPARE(d.noneText(), QStringLiteral("No supplier found."));
    d.find(QStringLiteral("   "));  // blanks search like an empty text
    QTRY_VERIFY(!d.loading());
    QCOMPARE(rig.requests(path).last().rawQuery, QByteArray());
    QCOMPARE(d.results().size(), 3);
    QCOMPARE(d.lastQuery(), QString());
  }

  void supplierSearchEdges() {
    StockRig rig;
    const QString path = QStringLiteral("/suppliers");
    {
      SupplierDialog d(&rig.api);
      rig.fault(path, BackendFault::answer(200, QJsonObject{{"suppliers", QJsonArray()}}), 1);
      d.find(QString());
      QTRY_VERIFY(!d.loading());
      // The text for an empty result depends on the search: this one follows an empty query, while
      // "zzz" above gives "No supplier found."
      QCOMPARE(d.noneText(), QStringLiteral("No suppliers yet — add them on the website under Suppliers."));

      rig.backend.setRefuseConnections(true);
      d.find(QStringLiteral("sri"));
      QTRY_VERIFY(!d.loading());
      // Without a connection the dialog uses its own text; a refusal by the backend, as in the
      // next step, is shown in the backend's words.
      QCOMPARE(d.errorText(), QStringLiteral("Could not reach TALVEX — check your internet connection."));
      QVERIFY(d.results().isEmpty());
      rig.backend.setRefuseConnections(false);
      rig.fault(path, BackendFault::answer(BackendReply::error(403, QStringLiteral("No stock right."))), 1);
      d.find(QStringLiteral("sri"));
      QTRY_VERIFY(!d.loading());
      QCOMPARE(d.errorText(), QStringLiteral("No stock right."));
      // The same text as before still sends a request. The fault was good for one answer, so this
      // search succeeds and clears the error.
      d.find(QStringLiteral("sri"));  // typing again searches again
      QTRY_VERIFY(!d.loading());
      QVERIFY(d.errorText().isEmpty());
      QCOMPARE(d.results().size(), 1);
    }
    {
      // An earlier search's answer that arrives after a later one is dropped.
      SupplierDialog d(&rig.api);
      rig.fault(path, BackendFault::delay(600), 1);
      const qsizetype before = rig.requests(path).size();
      d.find(QStringLiteral("sri"));
      // Waits until "sri" is really on its way. If "metro" were typed within the debounce, it
      // would replace the pending search and no late answer would exist.
      QTRY_COMPARE(rig.requests(path).size(), before + 1);  // its answer is held back
      d.find(QStringLiteral("metro"));
      QTRY_VERIFY(!d.loading());
      QCOMPARE(d.lastQuery(), QStringLiteral("metro"));
      QCOMPARE(d.resultRows().at(0).toMap().value("name").toString(), QStringLiteral("Metro Cash & Carry"));
      // The "sri" answer is due 600 ms after its request, and about 300 of them passed during the
      // debounce of "metro". Another 500 ms take the test past it.
      QTest::qWait(500);
      QCOMPARE(d.lastQuery(), QStringLiteral("metro"));
      QCOMPARE(d.results().size(), 1);
    }
    {
      // Gone: the pending search never goes out.
      rig.backend.clearLog();
      SupplierDialog d(&rig.api);
      d.find(QStringLiteral("x"));
      d.close();
      // Longer than the 300 ms debounce, so a search that close() failed to stop would show up in
      // the log.
      QTest::qWait(400);
      QCOMPARE(rig.requests(path).size(), 0);
    }
  }
};

QTEST_MAIN(TestGoodsReceiving)
#include "test_goods_receiving.moc"
