// A 100-line bill on 80 mm paper, from the bill object to the ESC/POS bytes a
// Bluetooth printer gets: layout and PDF, QtPdf raster at 203.2 dpi, 1-bit encoding.
// As the app prints it: with a catalogue of 50,000 products loaded from the store
// first, beside the same road in the same process before any catalogue was made.
// Each stage alone, then the whole road at 100, 200 and 1,000 lines.
#include "catalog_gen.h"
#include "data/catalog.h"
#include "platform/sqlite_preferences.h"
#include "utils/escpos.h"
#include "utils/printer.h"
#include "utils/receipt.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Times the printing of one made-up bill stage by stage, then as a whole. Each stage's benchmark
// prepares its input outside the timed loop through the same helpers, so pdfOf feeds rasterOf and
// that feeds the encoder. main fixes the order: fonts first, then the timing without a catalogue,
// then the catalogue load, the registered benchmarks and the longer bills. The exit code tells a
// calling script whether the 100-line goal was met.
constexpr int kLines = 100;
constexpr int kCatalogProducts = 50000;
constexpr int kPaper = 80;

QJsonObject shop() {
  QJsonObject s;
  s.insert(QStringLiteral("name"), QStringLiteral("Asha Kirana Store"));
  s.insert(QStringLiteral("address"), QStringLiteral("12 Station Road, Pune 411001"));
  s.insert(QStringLiteral("phone"), QStringLiteral("+91 98220 12345"));
  s.insert(QStringLiteral("gstin"), QStringLiteral("27AAPFA1234C1Z5"));
  return s;
}

// Names in English and Hindi, some lines with an MRP above the price, a few free.
QJsonObject bill(int count = kLines) {
  static const char* names[] = {"Tata Salt 1kg", "अमूल दूध 500ml", "Parle-G Biscuit 250g", "आशीर्वाद आटा 5kg",
                                "Surf Excel Matic 1kg", "मैगी नूडल्स 4 पैक", "Fortune Sunflower Oil 1L",
                                "ब्रुक बॉन्ड रेड लेबल चाय 500g"};
  QJsonArray lines;
  double total = 0;
  for (int i = 0; i < count; ++i) {
    const double qty = 1 + i % 3;
    const double price = 20 + (i * 37) % 400;
    QJsonObject line;
    line.insert(QStringLiteral("name"), QString::fromUtf8(names[i % 8]));
    line.insert(QStringLiteral("qty"), qty);
    line.insert(QStringLiteral("price"), price);
    line.insert(QStringLiteral("mrp"), i % 2 ? price + 5 : price);
    line.insert(QStringLiteral("total"), i % 17 == 16 ? 0 : qty * price);
    line.insert(QStringLiteral("free"), i % 17 == 16);
    lines.append(line);
    total += qty * price;
  }
  QJsonObject b;
  b.insert(QStringLiteral("bill_no"), 4101);
  b.insert(QStringLiteral("at"), QStringLiteral("2026-12-17T06:30:00Z"));
  b.insert(QStringLiteral("lines"), lines);
  b.insert(QStringLiteral("discount"), 25);
  b.insert(QStringLiteral("tax"), total * 0.05);
  b.insert(QStringLiteral("total"), total - 25);
  QJsonObject pay;
  pay.insert(QStringLiteral("cash"), 2000);
  // Cash and UPI add up to the bill's total: 2000 + (total - 2025) = total - 25.
  pay.insert(QStringLiteral("upi"), total - 2025);
  b.insert(QStringLiteral("pay"), pay);
  b.insert(QStringLiteral("savings"), 250);
  QJsonObject customer;
  customer.insert(QStringLiteral("name"), QStringLiteral("Ravi Kulkarni"));
  customer.insert(QStringLiteral("phone"), QStringLiteral("98220 00000"));
  b.insert(QStringLiteral("customer"), customer);
  return b;
}

// Every stage gets its PDF here, so all of them measure the same layout settings. The shop object
// is built anew on each call and counts in the timed loops that call this.
QByteArray pdfOf(const QJsonObject& b) { return receipt::renderReceipt(b, shop(), {}, kPaper, std::nullopt); }

QImage rasterOf(const QByteArray& pdf) {
  QBuffer buffer;
  // The data has to be set before the buffer is opened, because QBuffer refuses setData while
  // open. The document reads from the buffer, so the buffer is declared first and outlives it.
  buffer.setData(pdf);
  buffer.open(QIODevice::ReadOnly);
  QPdfDocument doc;
  doc.load(&buffer);
  const QSizeF pts = doc.pagePointSize(0);
  // 576 dots across 72 mm give 576 / 2.8346 = 203.2 dpi. The 72 in the next line is a different
  // one, the points in an inch: a page 72 mm wide is 204.09 points, and 204.09 / 72 * 203.2 comes
  // to 576 pixels. Only the first page is drawn.
  const double dpi = 576 / (72 / 25.4);
  return doc.render(0, QSize(qRound(pts.width() / 72 * dpi), qRound(pts.height() / 72 * dpi)));
}

void BM_LayoutAndPdf(benchmark::State& state) {
  const QJsonObject b = bill();
  for (auto _ : state)
    benchmark::DoNotOptimize(pdfOf(b));
}
BENCHMARK(BM_LayoutAndPdf)->Unit(benchmark::kMillisecond);

void BM_Raster(benchmark::State& state) {
  // The PDF is made once, outside the loop, so the time covers opening and loading the document
  // and drawing its page, but no layout.
  const QByteArray pdf = pdfOf(bill());
  for (auto _ : state)
    benchmark::DoNotOptimize(rasterOf(pdf));
}
BENCHMARK(BM_Raster)->Unit(benchmark::kMillisecond);

void BM_Encode(benchmark::State& state) {
  const QImage page = rasterOf(pdfOf(bill()));
  // The page height in pixels goes with the result, since the encoding time depends on how many
  // rows there are.
  state.counters["rows"] = page.height();
  for (auto _ : state)
    benchmark::DoNotOptimize(escpos::escposRaster(page, 576));
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

void BM_BillToEscPos(benchmark::State& state) {
  const QJsonObject b = bill();
  qsizetype bytes = 0;
  for (auto _ : state) {
    // Layout is inside the loop here, unlike in the raster and encode benchmarks, so this is the
    // time of a complete print from a ready bill object.
    const QByteArray out = printer::pdfToEscPosNow(pdfOf(b), kPaper);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_BillToEscPos)->Unit(benchmark::kMillisecond);

// The whole road, timed one print at a time: median and worst, in ms.
std::pair<double, double> road(int lines, int runs) {
  const QJsonObject b = bill(lines);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    const QByteArray out = printer::pdfToEscPosNow(pdfOf(b), kPaper);
    ms.push_back(double(t.nsecsElapsed()) / 1e6);
    benchmark::DoNotOptimize(out);
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

// The catalogue as the app has it once started: stored, then loaded from the store.
struct LoadedCatalog {
  QTemporaryDir dir;
  std::unique_ptr<SqlitePreferences> prefs;
  std::unique_ptr<Catalog> catalog;
  LoadedCatalog() {
    const QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
    {
      // The writer lives only in this block. It is gone before the same path is opened again, so
      // the load below goes through a new store object, as after a restart of the app.
      SqlitePreferences writer(path);
      const QString scope = QStringLiteral("7:1");
      QCoro::waitFor(writer.setUtf8(Catalog::kCacheKey,
                                    catalog_gen::cacheText(scope, catalog_gen::products(kCatalogProducts)).toUtf8()));
    }
    prefs = std::make_unique<SqlitePreferences>(path);
    catalog = std::make_unique<Catalog>(prefs.get());
    // The scope is the same one the cache text was written with; the two have to be changed
    // together.
    QCoro::waitFor(catalog->load(QStringLiteral("7:1")));
  }
};

QString loadAverage() {
  // Keeps the first three fields of the line, the averages over 1, 5 and 15 minutes, and gives "?"
  // where the file can't be opened.
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2)
                                     : QStringLiteral("?");
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // The font folder has to be set before the first receipt is laid out, which happens two lines
  // below.
  ReceiptFonts::setFolder(QStringLiteral(TILLORA_FONTS_DIR));
  std::printf("load average %s\n", qPrintable(loadAverage()));
  printer::pdfToEscPosNow(pdfOf(bill()), kPaper);  // the fonts load once per process, before any timing

  // Must run before the catalogue exists, as it is the figure the later 100-line result is
  // compared with. The catalogue then stays in memory until main returns.
  const auto before = road(kLines, 40);
  LoadedCatalog loaded;
  std::printf("catalogue of %d products loaded from the store\n", loaded.catalog->count());

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  const auto at100 = road(kLines, 40);
  const auto at200 = road(200, 20);
  const auto at1000 = road(1000, 10);
  std::printf("bill to ESC/POS, 80 mm, median (max):\n");
  std::printf("  100 lines before any catalogue: %.1f ms (%.1f)\n", before.first, before.second);
  std::printf("  100 lines with the catalogue:   %.1f ms (%.1f) (goal < 150 ms)\n", at100.first, at100.second);
  std::printf("  200 lines with the catalogue:   %.1f ms (%.1f)\n", at200.first, at200.second);
  // The ratio shows whether the time grows faster than the bill: medians of 12 ms at 100 lines and
  // 132 ms at 1,000 would give 132 / 120 = 1.10.
  std::printf("  1000 lines with the catalogue:  %.1f ms (%.1f); %.2f x ten times 100 lines (linear: about 1)\n",
              at1000.first, at1000.second, at1000.first / (10 * at100.first));
  std::printf("load average %s\n", qPrintable(loadAverage()));
  benchmark::Shutdown();
  // Only the 100-line median with the catalogue decides the exit code; the maximum and the longer
  // bills are just printed.
  return at100.first < 150 ? 0 : 1;
}
