// The ESC/POS stream, read back with the test's own decoder: command order,
// band heights and widths, and the printed dots against the 1-bit image.
#include "../receipt/receipt_test_util.h"
#include "escpos_decoder.h"
#include "data/catalog.h"
#include "support/test_support.h"
#include "utils/escpos.h"
#include "utils/printer.h"
#include "utils/receipt.h"

#include <QCoroTask>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTest>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace escpos_test;

namespace {

// The 1-bit picture a thermal printer should print for an image: dark, opaque
// pixels are dots; columns past `dots` are cut; rows are padded to whole bytes.
Bitmap expected(const QImage& source, int dots) {
  const QImage img = source.convertToFormat(QImage::Format_ARGB32);
  const int w = std::min(dots, img.width());
  Bitmap bm;
  bm.width = (w + 7) / 8 * 8;
  for (int y = 0; y < img.height(); ++y) {
    QVector<bool> row(bm.width);
    for (int x = 0; x < w; ++x) {
      const QRgb p = img.pixel(x, y);
      const int luma = (299 * qRed(p) + 587 * qGreen(p) + 114 * qBlue(p)) / 1000;
      row[x] = qAlpha(p) >= 128 && luma < 140;
    }
    bm.rows.append(row);
  }
  return bm;
}

QImage filled(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

QList<Command> ofKind(const QList<Command>& cmds, Command::Kind k) {
  QList<Command> out;
  for (const Command& c : cmds)
    if (c.kind == k)
      out << c;
  return out;
}

// The page frame every page has: init, centre, bands..., feed 4, partial cut.
void checkFrame(const QList<Command>& cmds, int bands) {
  QCOMPARE(cmds.size(), bands + 4);
  QCOMPARE(cmds.first().kind, Command::Init);
  QCOMPARE(cmds[1].kind, Command::Align);
  QCOMPARE(cmds[1].a, 1);
  for (int i = 0; i < bands; ++i) {
    QCOMPARE(cmds[2 + i].kind, Command::Raster);
    QCOMPARE(cmds[2 + i].a, 0);  // normal size
  }
  QCOMPARE(cmds[bands + 2].kind, Command::Feed);
  QCOMPARE(cmds[bands + 2].a, 4);
  QCOMPARE(cmds[bands + 3].kind, Command::Cut);
  QCOMPARE(cmds[bands + 3].a, 0x42);
  QCOMPARE(cmds[bands + 3].b, 0);
}

QByteArray receiptWithLines(int n, int paper) {
  QJsonArray lines;
  for (int i = 0; i < n; ++i)
    lines.append(QJsonDocument::fromJson(
                     QStringLiteral(R"({"name":"Item %1 दूध","qty":2,"price":45,"mrp":50,"total":90})").arg(i).toUtf8())
                     .object());
  QJsonObject bill;
  bill.insert(QStringLiteral("bill_no"), 87);
  bill.insert(QStringLiteral("lines"), lines);
  bill.insert(QStringLiteral("total"), 90.0 * n);
  QJsonObject shop;
  shop.insert(QStringLiteral("name"), QStringLiteral("Sharma Kirana"));
  return QCoro::waitFor(receipt::receiptPdf(bill, shop, {}, paper, std::nullopt));
}

}  // namespace

class TestEscPos : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase() { ReceiptFonts::setFolder(QDir(test_support::sourceDir()).filePath(QStringLiteral("assets/fonts"))); }

  void imagesEncodeToTheirDots_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("bytesPerRow");
    QTest::addColumn<QList<int>>("bandRows");
    QTest::addColumn<int>("inkedDots");  // -1: not checked
    QTest::newRow("white") << filled(384, 10, Qt::white) << 384 << 48 << QList<int>{10} << 0;
    QTest::newRow("transparent black") << filled(384, 10, QColor(0, 0, 0, 0)) << 384 << 48 << QList<int>{10} << 0;
    QTest::newRow("grey 140 is white") << filled(8, 1, QColor(140, 140, 140)) << 384 << 1 << QList<int>{1} << 0;
    QTest::newRow("grey 139 is black") << filled(8, 1, QColor(139, 139, 139)) << 384 << 1 << QList<int>{1} << 8;
    QTest::newRow("black at alpha 127 is white") << filled(8, 1, QColor(0, 0, 0, 127)) << 384 << 1 << QList<int>{1} << 0;
    QTest::newRow("black at alpha 128 is black") << filled(8, 1, QColor(0, 0, 0, 128)) << 384 << 1 << QList<int>{1} << 8;
    QTest::newRow("390 wide cut to 384") << filled(390, 2, Qt::black) << 384 << 48 << QList<int>{2} << 2 * 384;
    QTest::newRow("380 wide padded") << filled(380, 2, Qt::black) << 384 << 48 << QList<int>{2} << 2 * 380;
    QTest::newRow("1000 tall: 7 x 128 + 104") << filled(16, 1000, Qt::black) << 384 << 2
                                             << QList<int>{128, 128, 128, 128, 128, 128, 128, 104} << 16000;
    QTest::newRow("exactly one band") << filled(576, 128, Qt::white) << 576 << 72 << QList<int>{128} << 0;
    QTest::newRow("one row past a band") << filled(576, 129, Qt::white) << 576 << 72 << QList<int>{128, 1} << 0;
    QTest::newRow("no rows") << filled(384, 0, Qt::white) << 384 << 48 << QList<int>{} << 0;

    // Random colours and alphas, against the picture computed here.
    QImage noise(203, 300, QImage::Format_ARGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < noise.height(); ++y)
      for (int x = 0; x < noise.width(); ++x)
        noise.setPixel(x, y, qRgba(rng.bounded(256), rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    QTest::newRow("noise") << noise << 384 << 26 << QList<int>{128, 128, 44} << -1;
  }
  void imagesEncodeToTheirDots() {
    QFETCH(QImage, image);
    QFETCH(int, dots);
    QFETCH(int, bytesPerRow);
    QFETCH(QList<int>, bandRows);
    QFETCH(int, inkedDots);

    const QByteArray bytes = escpos::escposRaster(image, dots);
    const Decoded d = decode(bytes);
    QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
    checkFrame(d.commands, bandRows.size());
    const QList<Command> bands = ofKind(d.commands, Command::Raster);
    QList<int> rows;
    for (const Command& b : bands) {
      QCOMPARE(b.bytesPerRow, bytesPerRow);
      rows << b.rows;
    }
    QCOMPARE(rows, bandRows);
    const Bitmap printed = stack(bands);
    if (!bands.isEmpty())
      QVERIFY(printed == expected(image, dots));
    if (inkedDots >= 0) {
      int n = 0;
      for (const auto& row : printed.rows)
        n += row.count(true);
      QCOMPARE(n, inkedDots);
    }
  }

  void heightZeroIsOnlyTheFrame() {
    const QByteArray expectedBytes = QByteArray::fromHex("1b40" "1b6101" "1b6404" "1d564200");
    QCOMPARE(escpos::escposRaster(QImage(384, 0, QImage::Format_ARGB32), 384), expectedBytes);
    QCOMPARE(escpos::escposRaster(nullptr, 384, 0, 384), expectedBytes);
  }

  void bandHeaderIsLittleEndian() {
    const QByteArray bytes = escpos::escposRaster(filled(576, 3, Qt::white), 576);
    QCOMPARE(bytes.mid(5, 8), QByteArray::fromHex("1d763000" "4800" "0300"));
  }

  // The receipt PDF rasterised for the printer prints exactly the 1-bit picture
  // of the page rendered at the printer's 203.2 dpi.
  void receiptStreamPrintsTheRasterisedPage_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("bytesPerRow");
    QTest::newRow("58 mm, 384 dots") << 58 << 48;
    QTest::newRow("80 mm, 576 dots") << 80 << 72;
  }
  void receiptStreamPrintsTheRasterisedPage() {
    QFETCH(int, paper);
    QFETCH(int, bytesPerRow);
    const QByteArray pdf = receiptWithLines(12, paper);
    const QByteArray bytes = QCoro::waitFor(printer::pdfToEscPos(pdf, paper));
    const Decoded d = decode(bytes);
    QVERIFY2(d.error.isEmpty(), qPrintable(d.error));

    const QImage page = receipt_test::rasterise(pdf, 203.2);
    QCOMPARE(page.width(), bytesPerRow * 8);
    const int bandCount = (page.height() + 127) / 128;
    QVERIFY(bandCount >= 2);
    checkFrame(d.commands, bandCount);
    const QList<Command> bands = ofKind(d.commands, Command::Raster);
    for (int i = 0; i < bands.size(); ++i) {
      QCOMPARE(bands[i].bytesPerRow, bytesPerRow);
      QCOMPARE(bands[i].rows, i + 1 < bands.size() ? 128 : page.height() - 128 * (bands.size() - 1));
    }
    const Bitmap printed = stack(bands);
    QVERIFY(printed == expected(page, bytesPerRow * 8));
    int ink = 0;
    for (const auto& row : printed.rows)
      ink += row.count(true);
    QVERIFY(ink > 1000);  // the receipt's text is there
  }

  void everyPageIsFramedAndCut() {
    QByteArray pdf;
    {
      QBuffer buffer(&pdf);
      buffer.open(QIODevice::WriteOnly);
      QPdfWriter writer(&buffer);
      writer.setPageSize(QPageSize(QSizeF(48, 20), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
      writer.setPageMargins(QMarginsF(0, 0, 0, 0));
      QPainter p(&writer);
      p.fillRect(QRect(0, 0, 100, 100), Qt::black);
      writer.newPage();
      p.fillRect(QRect(0, 0, 50, 50), Qt::black);
    }
    const Decoded d = decode(QCoro::waitFor(printer::pdfToEscPos(pdf, 58)));
    QVERIFY2(d.error.isEmpty(), qPrintable(d.error));
    // Two pages of 20 mm (160 rows): each is its own framed image of two bands, cut at its end.
    QCOMPARE(d.commands.size(), 12);
    checkFrame(d.commands.mid(0, 6), 2);
    checkFrame(d.commands.mid(6, 6), 2);
  }

  // A receipt long enough for many bands prints exactly the bytes of its whole page
  // rendered at once and encoded in one go.
  void longReceiptBytesMatchTheWholePageEncoded_data() {
    QTest::addColumn<int>("paper");
    QTest::newRow("58 mm") << 58;
    QTest::newRow("80 mm") << 80;
  }
  void longReceiptBytesMatchTheWholePageEncoded() {
    QFETCH(int, paper);
    const QByteArray pdf = receiptWithLines(60, paper);
    const QImage page = receipt_test::rasterise(pdf, 203.2);
    QVERIFY(page.height() > 10 * escpos::kBandRows);
    QCOMPARE(printer::pdfToEscPosNow(pdf, paper), escpos::escposRaster(page, printer::dotsFor(paper)));
  }

  // Once a catalogue has been made and loaded, a large buffer that is given back and
  // asked for again comes from memory the process already holds, not from a fresh
  // mapping to fault in page by page (a receipt's page image is such a buffer).
  void largeBuffersAreReusedOnceACatalogueIsMade() {
#ifdef __GLIBC__
    Catalog catalog(nullptr);
    QCoro::waitFor(catalog.load(QStringLiteral("7:1")));
    constexpr qsizetype kSize = 8 * 1024 * 1024;
    { QByteArray first(kSize, 'x'); }  // given back once: the process learns its size
    const size_t mapped = mallinfo2().hblkhd;
    QByteArray again(kSize, 'y');
    QVERIFY2(mallinfo2().hblkhd < mapped + size_t(kSize), "the buffer was mapped afresh");
    QCOMPARE(again.at(kSize - 1), 'y');
#else
    QSKIP("glibc's allocator only");
#endif
  }

  void unreadablePdfFails() {
    QVERIFY_THROWS_EXCEPTION(RasterError, printer::pdfToEscPosNow(QByteArray("not a pdf"), 58));
    QVERIFY_THROWS_EXCEPTION(RasterError, printer::pdfToEscPosNow(QByteArray(), 58));
  }
};

QTEST_MAIN(TestEscPos)
#include "test_escpos.moc"
