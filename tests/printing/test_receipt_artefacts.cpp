// The receipt of one sale with item names in Devanagari, kept beside the screen
// pictures under build/artefacts/receipts/: the PDF for each paper width and the raw
// ESC/POS bytes a Bluetooth thermal printer gets for 58 mm and 80 mm paper. The sale
// goes through the HTTPS test backend; its bill and the store are the backend's.
#include "../receipt/receipt_test_util.h"
#include "api/api.h"
#include "escpos_decoder.h"
#include "support/test_support.h"
#include "test_backend.h"
#include "utils/printer.h"
#include "utils/receipt.h"
#include "utils/receipt_doc.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTest>

using namespace receipt_test;

namespace {

// One line of the sale as the till sends it.
QJsonObject item(const QJsonObject& product, double qty) {
  const double price = product.value(QStringLiteral("selling_price")).toString().toDouble();
  return {{QStringLiteral("id"), product.value(QStringLiteral("id"))},
          {QStringLiteral("quantity"), qty},
          {QStringLiteral("selling_price"), price},
          {QStringLiteral("mrp"), product.value(QStringLiteral("mrp")).toString().toDouble()},
          {QStringLiteral("discount"), 0},
          {QStringLiteral("tax_rate"), product.value(QStringLiteral("tax_rate")).toString().toDouble()},
          {QStringLiteral("is_free"), false},
          {QStringLiteral("is_cold"), false},
          {QStringLiteral("parent_cart_idx"), QJsonValue()}};
}

bool hasDevanagari(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() >= 0x0900 && c.unicode() <= 0x097F)
      return true;
  return false;
}

bool save(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

class TestReceiptArtefacts : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    ReceiptFonts::setFolder(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts")));
  }

  void saleReceipt() {
    TestBackend backend;
    Api api(backend.baseUrl(), backend.caCertificates());
    api.setToken(backend.issueToken(QStringLiteral("asha")));
    const QJsonObject shop = QCoro::waitFor(api.get(QStringLiteral("/api/v1/store/me")))
                                 .value(QStringLiteral("business")).toObject();
    QVERIFY(!shop.isEmpty());

    // A second product with a Devanagari name beside the demo store's own.
    QJsonObject& catalog = backend.data(QStringLiteral("catalog"));
    QJsonObject stores = catalog.value(QStringLiteral("stores")).toObject();
    QJsonArray products = stores.value(QStringLiteral("s12")).toArray();
    QJsonObject dal = products.first().toObject();
    dal.insert(QStringLiteral("id"), 9901);
    dal.insert(QStringLiteral("name"), QStringLiteral("तूर दाल 1 किलो"));
    dal.insert(QStringLiteral("barcode"), QStringLiteral("8900000099013"));
    dal.insert(QStringLiteral("selling_price"), QStringLiteral("165.00"));
    dal.insert(QStringLiteral("mrp"), QStringLiteral("180.00"));
    products.append(dal);
    stores.insert(QStringLiteral("s12"), products);
    catalog.insert(QStringLiteral("stores"), stores);

    // The store's products with Devanagari names, and one in Latin letters.
    QJsonArray items;
    int hindi = 0;
    for (const QJsonValue& p : products)
      if (hasDevanagari(p.toObject().value(QStringLiteral("name")).toString())) {
        items.append(item(p.toObject(), 2));
        ++hindi;
      }
    QCOMPARE(hindi, 2);
    items.append(item(products.first().toObject(), 1));

    const QJsonObject sale{{QStringLiteral("client_uid"), QStringLiteral("receipt-artefact-1")},
                           {QStringLiteral("made_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)},
                           {QStringLiteral("items"), items},
                           {QStringLiteral("customer_id"), QJsonValue()},
                           {QStringLiteral("discount"), 0},
                           {QStringLiteral("payments"), QJsonObject{{QStringLiteral("cash"), 1000}}}};
    const QJsonObject bill = QCoro::waitFor(api.postJson(QStringLiteral("/api/v1/store/sale"), sale))
                                 .value(QStringLiteral("bill")).toObject();
    QVERIFY(bill.contains(QStringLiteral("bill_no")));

    const QString dir = QDir(test_support::buildDir()).filePath(QStringLiteral("artefacts/receipts"));
    QVERIFY(QDir().mkpath(dir));
    for (const int paper : {58, 80}) {
      const QByteArray pdf = QCoro::waitFor(receipt::receiptPdf(bill, shop, {}, paper, std::nullopt));
      const QString pdfPath = QDir(dir).filePath(QStringLiteral("receipt-%1mm.pdf").arg(paper));
      QVERIFY(save(pdfPath, pdf));
      // A valid one-page PDF of the paper's printable width, printing the Devanagari
      // names with the Devanagari font.
      const QString info = poppler(QStringLiteral("pdfinfo"), pdf);
      QCOMPARE(pdfinfoField(info, QStringLiteral("Pages")), QStringLiteral("1"));
      QVERIFY2(qAbs(pdfinfoPageSize(info).width() - receipt::pageWidthPt(paper)) <= 1.0, qPrintable(info));
      const QString fonts = poppler(QStringLiteral("pdffonts"), pdf);
      QVERIFY2(fonts.contains(QStringLiteral("NotoSansDevanagari")), qPrintable(fonts));

      const QByteArray escpos = QCoro::waitFor(printer::pdfToEscPos(pdf, paper));
      QVERIFY(save(QDir(dir).filePath(QStringLiteral("receipt-%1mm.escpos").arg(paper)), escpos));
      // The printer's stream: it parses to its end, starts with an init and ends with
      // a cut, and its raster bands are as wide as the paper's dots.
      const escpos_test::Decoded decoded = escpos_test::decode(escpos);
      QVERIFY2(decoded.error.isEmpty(), qPrintable(decoded.error));
      QCOMPARE(decoded.commands.first().kind, escpos_test::Command::Init);
      QCOMPARE(decoded.commands.last().kind, escpos_test::Command::Cut);
      int bands = 0;
      for (const escpos_test::Command& c : decoded.commands)
        if (c.kind == escpos_test::Command::Raster) {
          QCOMPARE(c.bytesPerRow, paper >= 80 ? 72 : 48);
          ++bands;
        }
      QVERIFY(bands > 0);
      qInfo("receipt: %s and its ESC/POS bytes (%lld)", qPrintable(pdfPath), qlonglong(escpos.size()));
    }
  }
};

QTEST_MAIN(TestReceiptArtefacts)
#include "test_receipt_artefacts.moc"
