// Catalogue benchmarks on generated retail catalogues, reported together:
//  - the till's search call (Catalog::search, products included) beside the
//    positions alone at 100,000 and 500,000 products, p50/p99 over a fixed mix of
//    till queries, against SQLite (FTS5 trigram, rows numbered in name order, both
//    queries stopping at the limit) for the queries that have a word of three
//    letters or more, and against a plain memmem scan for every query;
//  - the first load of a cached 50,000-product catalogue in a fresh process, the
//    preferences store's open included, beside a one-thread SQLite read and
//    simdjson parse of the same bytes (also a fresh process each); and the
//    resident memory per product, the store included;
//  - from Pay to the catalogue saved at 50,000 and 500,000 products: the time, the
//    longest wait of a 1 ms heartbeat on the UI thread, and the bytes written per sale.
#include "catalog_gen.h"
#include "plain_scan.h"
#include "sqlite_search.h"

#include "data/bill_queue.h"
#include "data/catalog.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secure_random.h"
#include "platform/sqlite_preferences.h"

#include <QCoreApplication>
#include <QProcess>
#include <QCoroSignal>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <simdjson.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr int kQueries = 2000;
constexpr int kPasses = 5;
constexpr int kLoadProducts = 50000;
constexpr int kLoadRuns = 7;
// Sales per run: at 50,000 as in earlier rounds; fewer at 500,000 (each waits for its save).
int salesAt(int products) { return products > kLoadProducts ? 150 : 300; }
const QString kScope = QStringLiteral("owner@s12");

// Preferences served from memory, to set a catalogue up quickly.
class MemoryPrefs final : public Preferences {
public:
  QVariant value(const QString& key) const override { return values.value(key); }
  QStringList keys() const override { return values.keys(); }
  QCoro::Task<bool> set(QString key, QVariant value) override {
    values.insert(key, value);
    co_return true;
  }
  QCoro::Task<bool> remove(QString key) override {
    values.remove(key);
    co_return true;
  }
  QHash<QString, QVariant> values;
};

struct Percentiles {
  double p50 = 0, p99 = 0, max = 0;
  int count = 0;
};

Percentiles percentiles(std::vector<double> us) {
  Percentiles p;
  if (us.empty())
    return p;
  std::sort(us.begin(), us.end());
  const auto at = [&](double f) { return us[std::min(us.size() - 1, size_t(f * double(us.size())))]; };
  p.p50 = at(0.50);
  p.p99 = at(0.99);
  p.max = us.back();
  p.count = int(us.size());
  return p;
}

template <typename F>
double timeUs(F&& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

bool hasLongWord(const QString& q) {
  for (const QString& w : q.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts))
    if (w.size() >= 3)
      return true;
  return false;
}

struct SearchReport {
  int products = 0;
  Percentiles index, withProducts, scan, indexOnFtsQueries, fts;
  int differ = 0, ftsDiffer = 0;
  std::vector<std::pair<double, QString>> slowest;  // the index's slowest queries (best of the passes), slowest first
};
std::map<int, SearchReport> g_search;

void BM_Search(benchmark::State& state) {
  const int n = int(state.range(0));
  SearchReport r;
  r.products = n;
  const QList<QJsonObject> products = catalog_gen::products(n);
  const QStringList queries = catalog_gen::queries(products, kQueries);
  MemoryPrefs prefs;
  prefs.values.insert(Catalog::kCacheKey, catalog_gen::cacheText(kScope, products));
  Catalog catalog(&prefs);
  QCoro::waitFor(catalog.load(kScope));
  prefs.values.clear();
  const PlainScan scan(products);
  SqliteSearch sqlite(products);

  // All three must give the same answers: the same names in the same order.
  for (const QString& q : queries) {
    QStringList a, b, c;
    for (const Product& p : catalog.search(q))
      a << p.name();
    for (int pos : scan.search(q))
      b << products[pos].value(QStringLiteral("name")).toString();
    r.differ += a != b ? 1 : 0;
    if (hasLongWord(q)) {
      for (const auto& h : sqlite.search(q))
        c << h.name;
      r.ftsDiffer += a != c ? 1 : 0;
    }
  }

  std::vector<double> index, with, plain, indexFts, fts;
  QHash<QString, double> best;  // each query's time, best of the passes
  for (auto _ : state) {
    for (int pass = 0; pass < kPasses; ++pass) {
      for (const QString& q : queries) {
        // The two calls take turns at going first, so neither gains from the other's warm caches.
        const auto tillCall = [&] {
          QList<Product> products;
          with.push_back(timeUs([&] { products = catalog.search(q); }));
          benchmark::DoNotOptimize(products);
        };
        if (pass % 2 == 0)
          tillCall();
        QList<int> found;
        index.push_back(timeUs([&] { found = catalog.searchPositions(q); }));
        benchmark::DoNotOptimize(found);
        best[q] = pass == 0 ? index.back() : std::min(best.value(q), index.back());
        if (hasLongWord(q))
          indexFts.push_back(index.back());
        if (pass % 2 == 1)
          tillCall();
        if (pass == 0) {
          std::vector<int> scanned;
          plain.push_back(timeUs([&] { scanned = scan.search(q); }));
          benchmark::DoNotOptimize(scanned);
        }
        if (hasLongWord(q)) {
          QList<SqliteSearch::Hit> hits;
          fts.push_back(timeUs([&] { hits = sqlite.search(q); }));
          benchmark::DoNotOptimize(hits);
        }
      }
    }
  }
  for (auto it = best.constBegin(); it != best.constEnd(); ++it)
    r.slowest.push_back({it.value(), it.key()});
  std::sort(r.slowest.begin(), r.slowest.end(), std::greater<>());
  r.slowest.resize(std::min<size_t>(r.slowest.size(), 8));
  r.index = percentiles(index);
  r.withProducts = percentiles(with);
  r.scan = percentiles(plain);
  r.indexOnFtsQueries = percentiles(indexFts);
  r.fts = percentiles(fts);
  state.counters["p50_us"] = r.withProducts.p50;
  state.counters["p99_us"] = r.withProducts.p99;
  if (r.differ || r.ftsDiffer)
    state.SkipWithError("the references answer differently");
  g_search[n] = r;
}

qint64 statusKb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
  return -1;
}

qint64 bytesWritten() {
  QFile f(QStringLiteral("/proc/self/io"));
  if (!f.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("write_bytes:"))
      return line.mid(12).trimmed().toLongLong();
  return -1;
}

// A store on disk holding a generated cache of `n` products.
struct LoadWorld {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("prefs.sqlite"));
  qsizetype cacheBytes = 0;
  explicit LoadWorld(int n) {
    SqlitePreferences prefs(path);
    const QByteArray text = catalog_gen::cacheText(kScope, catalog_gen::products(n)).toUtf8();
    cacheBytes = text.size();
    QCoro::waitFor(prefs.setUtf8(Catalog::kCacheKey, text));
  }
};
LoadWorld& loadWorld(int n = kLoadProducts) {
  static std::map<int, std::unique_ptr<LoadWorld>> worlds;
  auto& w = worlds[n];
  if (!w)
    w = std::make_unique<LoadWorld>(n);
  return *w;
}

struct LoadReport {
  double residentMB = 0, perProductB = 0, peakMB = 0, indexMB = 0, catalogMB = 0;
  Percentiles loadMs, openMs, referenceMs;
} g_load;

// In a child process: opens the store and loads the catalogue, as the app's first load does.
int childLoad(const QString& path) {
  QElapsedTimer t;
  t.start();
  SqlitePreferences prefs(path);
  const double opened = double(t.nsecsElapsed()) / 1e6;
  Catalog catalog(&prefs);
  QCoro::waitFor(catalog.load(kScope));
  const double ms = double(t.nsecsElapsed()) / 1e6;
  std::printf("%.3f %d %.3f\n", ms, catalog.count(), opened);
  return 0;
}

// In a child process: the reference, one thread reading the cache's bytes with
// SQLite and parsing them with simdjson.
int childReference(const QString& path) {
  QElapsedTimer t;
  t.start();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return 1;
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &q, nullptr);
  const QByteArray key = Catalog::kCacheKey.toUtf8();
  sqlite3_bind_text(q, 1, key.constData(), int(key.size()), SQLITE_STATIC);
  if (sqlite3_step(q) != SQLITE_ROW)
    return 1;
  const simdjson::padded_string text(static_cast<const char*>(sqlite3_column_blob(q, 0)), size_t(sqlite3_column_bytes(q, 0)));
  sqlite3_finalize(q);
  sqlite3_close(db);
  simdjson::dom::parser parser;
  simdjson::dom::element root;
  if (parser.parse(text).get(root) != simdjson::SUCCESS)
    return 1;
  simdjson::dom::array products;
  if (root["products"].get_array().get(products) != simdjson::SUCCESS)
    return 1;
  const double ms = double(t.nsecsElapsed()) / 1e6;
  std::printf("%.3f %d 0\n", ms, int(products.size()));
  return 0;
}

// Runs this program as a child in the given mode; its time in ms, or -1
// (`opened`: the part spent opening the store).
double runChild(const char* mode, const QString& path, int expected, double* opened = nullptr) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode), path});
  if (!child.waitForFinished(120000) || child.exitCode() != 0)
    return -1;
  const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
  if (out.size() != 3 || out[1].toInt() != expected)
    return -1;
  if (opened)
    *opened = out[2].toDouble();
  return out[0].toDouble();
}

// The first load in a fresh process, the store's open included, beside the reference; runs alternate.
void BM_FirstLoad50k(benchmark::State& state) {
  LoadWorld& w = loadWorld();
  std::vector<double> load, reference, open;
  for (auto _ : state) {
    for (int run = 0; run < kLoadRuns; ++run) {
      double opened = 0;
      const double ms = runChild("--load", w.path, kLoadProducts, &opened);
      const double ref = runChild("--reference", w.path, kLoadProducts);
      if (ms < 0 || ref < 0) {
        state.SkipWithError("a child did not load the catalogue");
        return;
      }
      load.push_back(ms);
      open.push_back(opened);
      reference.push_back(ref);
    }
  }
  g_load.loadMs = percentiles(load);
  g_load.openMs = percentiles(open);
  g_load.referenceMs = percentiles(reference);
  state.counters["p50_ms"] = g_load.loadMs.p50;
  state.counters["reference_p50_ms"] = g_load.referenceMs.p50;
}

// Resident memory of the store and a loaded catalogue of 50,000 products.
void measureMemory() {
  LoadWorld& w = loadWorld();
  malloc_trim(0);
  const qint64 base = statusKb("VmRSS:");
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly))
    clear.write("5");  // the peak starts from here
  clear.close();
  auto prefs = std::make_unique<SqlitePreferences>(w.path);
  auto catalog = std::make_unique<Catalog>(prefs.get());
  QCoro::waitFor(catalog->load(kScope));
  malloc_trim(0);
  const qint64 after = statusKb("VmRSS:");
  g_load.residentMB = double(after - base) / 1024.0;
  g_load.perProductB = double(after - base) * 1024.0 / kLoadProducts;
  g_load.peakMB = double(statusKb("VmHWM:") - base) / 1024.0;
  g_load.indexMB = double(catalog->indexBytes()) / 1e6;
  g_load.catalogMB = double(catalog->memoryBytes()) / 1e6;
}

struct SaleReport {
  Percentiles payToSavedMs, gapMs;
  double bytesPerSale = 0, wholeSaves = 0, cpuMsPerSale = 0;
  int sales = 0;
};
std::map<int, SaleReport> g_sale;

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec)) / 1000;
}

QJsonObject saleOf(const QList<qint64>& ids) {
  QJsonArray items;
  for (qint64 id : ids)
    items.append(QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("quantity"), 1.0},
                             {QStringLiteral("selling_price"), 45.0}, {QStringLiteral("mrp"), 50.0}});
  return QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("payments"), QJsonObject{{QStringLiteral("cash"), 45.0 * double(ids.size())}}}};
}

// One sale after another on the real store: keep the bill, lower the stock, and
// wait until the catalogue is saved. A 1 ms heartbeat on the UI thread measures
// the longest time the thread was kept from turning (beyond the beat itself).
void BM_SaleToSaved(benchmark::State& state) {
  const int n = int(state.range(0));
  const int sales = salesAt(n);
  LoadWorld& w = loadWorld(n);
  SqlitePreferences prefs(w.path);
  SystemClock clock;
  SystemSecureRandom random;
  BillQueue queue(&prefs, &clock, &random);
  Catalog catalog(&prefs);
  QCoro::waitFor(catalog.load(kScope));
  if (catalog.count() != n) {
    state.SkipWithError("catalogue not loaded");
    return;
  }
  std::mt19937 pick(catalog_gen::kSeed);
  std::vector<double> total, gaps;
  int whole = 0;
  QObject::connect(&catalog, &Catalog::saved, &catalog, [&whole](bool all) { whole += all ? 1 : 0; });
  qint64 written = 0;
  double cpu = 0;
  for (auto _ : state) {
    for (int s = 0; s < sales; ++s) {
      QList<qint64> ids;
      QMap<qint64, double> sold;
      for (int i = 0; i < 6; ++i) {
        const qint64 id = 1 + qint64(pick() % uint32_t(n));
        ids << id;
        sold[id] += 1;
      }
      QElapsedTimer lastTurn;
      double longest = 0;
      QTimer turns;
      turns.setTimerType(Qt::PreciseTimer);
      turns.setInterval(1);
      QObject::connect(&turns, &QTimer::timeout, [&] {
        longest = std::max(longest, double(lastTurn.nsecsElapsed()) / 1e6);
        lastTurn.restart();
      });
      const qint64 bytesBefore = bytesWritten();
      const double cpuBefore = processCpuMs();
      QElapsedTimer t;
      t.start();
      lastTurn.start();
      turns.start();
      // Pay: the bill is kept, the stock lowered; the catalogue saves by itself.
      QCoro::waitFor([&]() -> QCoro::Task<> {
        co_await queue.keep(saleOf(ids), kScope, 45.0 * 6);
        catalog.applySold(sold);
        co_await qCoro(&catalog, &Catalog::saved);
      }());
      turns.stop();
      total.push_back(double(t.nsecsElapsed()) / 1e6);
      gaps.push_back(longest);
      cpu += processCpuMs() - cpuBefore;
      written += bytesWritten() - bytesBefore;
    }
  }
  SaleReport& r = g_sale[n];
  r.sales = int(total.size());
  r.payToSavedMs = percentiles(total);
  r.gapMs = percentiles(gaps);
  r.bytesPerSale = double(written) / double(total.size());
  r.wholeSaves = whole;
  r.cpuMsPerSale = cpu / double(total.size());
  state.counters["longest_gap_ms"] = r.gapMs.max;
  state.counters["kB_per_sale"] = r.bytesPerSale / 1024;
}

QString loadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2) : QString();
}

void line(const char* what, const Percentiles& p) {
  std::printf("  %-44s p50 %9.1f us  p99 %9.1f us  (%d)\n", what, p.p50, p.p99, p.count);
}

}  // namespace

BENCHMARK(BM_Search)->Arg(100000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoad50k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaleToSaved)->Arg(50000)->Arg(500000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 3 && qstrcmp(argv[1], "--load") == 0)
    return childLoad(QString::fromLocal8Bit(argv[2]));
  if (argc == 3 && qstrcmp(argv[1], "--reference") == 0)
    return childReference(QString::fromLocal8Bit(argv[2]));
  const QString loadBefore = loadAverage();
  benchmark::Initialize(&argc, argv);
  measureMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\nload average %s before, %s after\n", qPrintable(loadBefore), qPrintable(loadAverage()));
  for (const auto& [n, r] : g_search) {
    std::printf("search over %d products, %d queries (%d differ from the scan, %d from FTS5):\n", n, kQueries, r.differ,
                r.ftsDiffer);
    line("the till's call, Catalog::search, every query", r.withProducts);
    line("Catalog::searchPositions, every query", r.index);
    line("plain memmem scan, every query", r.scan);
    line("Catalog::searchPositions, FTS5's queries", r.indexOnFtsQueries);
    line("SQLite FTS5 in name order, queries with a 3-letter word", r.fts);
    std::printf("  slowest queries of the index:");
    for (const auto& [us, q] : r.slowest)
      std::printf(" \"%s\" %.0f us;", qPrintable(q), us);
    std::printf("\n");
  }
  std::printf("first load of %d products in a fresh process, the store's open included: p50 %.1f ms, max %.1f ms "
              "(%d runs; opening the store p50 %.1f ms); reference, one thread reading with SQLite and parsing with simdjson: p50 %.1f ms, max %.1f ms; "
              "ratio of the medians %.2f\n",
              kLoadProducts, g_load.loadMs.p50, g_load.loadMs.max, g_load.loadMs.count, g_load.openMs.p50, g_load.referenceMs.p50,
              g_load.referenceMs.max, g_load.referenceMs.p50 > 0 ? g_load.loadMs.p50 / g_load.referenceMs.p50 : 0.0);
  std::printf("resident after the load, store included: +%.1f MB = %.0f B per product (catalogue %.1f MB, search index "
              "%.1f MB); peak during the load +%.1f MB; the cache holds %.1f MB\n",
              g_load.residentMB, g_load.perProductB, g_load.catalogMB, g_load.indexMB, g_load.peakMB,
              double(loadWorld().cacheBytes) / 1e6);
  for (const auto& [n, r] : g_sale)
    std::printf("Pay to catalogue saved at %d products, %d sales: p50 %.1f ms, p99 %.1f ms (coalescing %d ms included); "
                "longest UI-thread gap (1 ms heartbeat) p50 %.2f ms, p99 %.2f ms, max %.2f ms; %.0f kB written per sale "
                "(%d whole rewrites); %.1f ms CPU per sale\n",
                n, r.sales, r.payToSavedMs.p50, r.payToSavedMs.p99, Catalog::kCoalesceMs, r.gapMs.p50, r.gapMs.p99,
                r.gapMs.max, r.bytesPerSale / 1024, int(r.wholeSaves), r.cpuMsPerSale);
  return 0;
}
