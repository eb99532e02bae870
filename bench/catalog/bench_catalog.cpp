// Catalogue benchmarks on generated retail catalogues:
//  - Catalog::search on 100,000 products, p50/p99 over a fixed mix of till
//    queries, side by side with SQLite FTS5 (trigram) answering the same queries;
//  - Catalog::load of a cached 50,000-product catalogue, and its memory.
#include "catalog_gen.h"
#include "sqlite_search.h"

#include "data/catalog.h"
#include "data/catalog_cache.h"
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kSearchProducts = 100000;
constexpr int kLoadProducts = 50000;
constexpr int kQueries = 2000;
constexpr int kPasses = 5;
const QString kScope = QStringLiteral("owner@s12");

// The preferences as the app reads them: served from memory.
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

struct SearchWorld {
  QList<QJsonObject> products = catalog_gen::products(kSearchProducts);
  QStringList queries = catalog_gen::queries(products, kQueries);
  MemoryPrefs prefs;
  std::unique_ptr<Catalog> catalog;
  std::unique_ptr<SqliteSearch> sqlite;

  SearchWorld() {
    prefs.values.insert(Catalog::kCacheKey, catalog_gen::cacheText(kScope, products));
    catalog = std::make_unique<Catalog>(&prefs);
    QCoro::waitFor(catalog->load(kScope));
    prefs.values.clear();
    sqlite = std::make_unique<SqliteSearch>(products);
  }
};

SearchWorld& world() {
  static SearchWorld w;
  return w;
}

struct Percentiles {
  double p50 = 0, p99 = 0, max = 0, mean = 0;
};
Percentiles g_catalog, g_sqlite;

Percentiles percentiles(std::vector<double> us) {
  Percentiles p;
  if (us.empty())
    return p;
  std::sort(us.begin(), us.end());
  const auto at = [&](double f) { return us[std::min(us.size() - 1, size_t(f * double(us.size())))]; };
  p.p50 = at(0.50);
  p.p99 = at(0.99);
  p.max = us.back();
  for (double v : us)
    p.mean += v;
  p.mean /= double(us.size());
  return p;
}

template <typename Search>
void runSearch(benchmark::State& state, Percentiles& out, Search search) {
  const QStringList& queries = world().queries;
  std::vector<double> us;
  us.reserve(size_t(queries.size()) * kPasses);
  size_t i = 0;
  size_t hits = 0;
  for (auto _ : state) {
    const QString& q = queries[qsizetype(i++ % size_t(queries.size()))];
    const auto t0 = std::chrono::steady_clock::now();
    const auto found = search(q);
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(found);
    hits += size_t(found.size());
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
  }
  out = percentiles(std::move(us));
  state.counters["p50_us"] = out.p50;
  state.counters["p99_us"] = out.p99;
  state.counters["max_us"] = out.max;
  state.counters["hits_per_query"] = double(hits) / double(state.iterations());
}

bool sameAnswers();

void BM_Search_Catalog(benchmark::State& state) {
  static const bool same = sameAnswers();
  if (!same) {
    state.SkipWithError("Catalog::search and SQLite answer differently");
    return;
  }
  Catalog& catalog = *world().catalog;
  runSearch(state, g_catalog, [&](const QString& q) { return catalog.search(q); });
}

void BM_Search_SqliteFts5Trigram(benchmark::State& state) {
  SqliteSearch& sqlite = *world().sqlite;
  runSearch(state, g_sqlite, [&](const QString& q) { return sqlite.search(q); });
}

// Both must answer every query alike: the same names in the same order (products
// of equal rank and name may stand in either order, so names are compared).
bool sameAnswers() {
  SearchWorld& w = world();
  int differ = 0;
  for (const QString& q : std::as_const(w.queries)) {
    QStringList a, b;
    for (const Product& p : w.catalog->search(q))
      a << p.name();
    for (const auto& h : w.sqlite->search(q))
      b << h.name;
    if (a != b && ++differ <= 5)
      std::fprintf(stderr, "answers differ for \"%s\": %lld vs %lld hits\n", qPrintable(q), qlonglong(a.size()),
                   qlonglong(b.size()));
  }
  std::fprintf(stderr, "cross-check: %d of %lld queries differ\n", differ, qlonglong(w.queries.size()));
  return differ == 0;
}

struct LoadWorld {
  MemoryPrefs prefs;
  LoadWorld() { prefs.values.insert(Catalog::kCacheKey, catalog_gen::cacheText(kScope, catalog_gen::products(kLoadProducts))); }
};

LoadWorld& loadWorld() {
  static LoadWorld w;
  return w;
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_Load50k(benchmark::State& state) {
  MemoryPrefs& prefs = loadWorld().prefs;
  double cpu = 0;  // all threads
  for (auto _ : state) {
    auto catalog = std::make_unique<Catalog>(&prefs);
    const double before = processCpuSeconds();
    QCoro::waitFor(catalog->load(kScope));
    cpu += processCpuSeconds() - before;
    state.PauseTiming();  // checking and freeing are not part of the load
    if (catalog->count() != kLoadProducts)
      state.SkipWithError("catalogue not loaded");
    catalog.reset();
    state.ResumeTiming();
  }
  state.counters["products"] = kLoadProducts;
  state.counters["cpu_ms_all_threads"] = cpu * 1000 / double(state.iterations());
}

void BM_Save50k(benchmark::State& state) {
  MemoryPrefs& prefs = loadWorld().prefs;
  Catalog catalog(&prefs);
  QCoro::waitFor(catalog.load(kScope));
  for (auto _ : state)
    QCoro::waitFor(catalog.save());
  state.counters["cache_MB"] = double(prefs.values.value(Catalog::kCacheKey).toString().size() * 2) / 1e6;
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

// Memory of a loaded 50,000-product catalogue over what the cache text itself
// holds: resident after the load, and the peak during it.
void measureMemory() {
  MemoryPrefs& prefs = loadWorld().prefs;
  const QString& text = *prefs.getString(Catalog::kCacheKey);
  const auto resetPeak = [] {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
      clear.write("5");  // resets the peak (VmHWM) to the current size
  };
  malloc_trim(0);
  qint64 base = statusKb("VmRSS:");
  double objects = 0;
  {
    // The product objects alone, as parsed from the cache.
    const auto parsed = catalog_cache::read(text);
    malloc_trim(0);
    objects = double(statusKb("VmRSS:") - base) / 1024.0;
  }
  malloc_trim(0);
  base = statusKb("VmRSS:");
  resetPeak();
  auto catalog = std::make_unique<Catalog>(&prefs);
  QCoro::waitFor(catalog->load(kScope));
  malloc_trim(0);
  const qint64 after = statusKb("VmRSS:");
  const qint64 peak = statusKb("VmHWM:");
  std::printf("Catalog::load of 50,000 products: resident +%.1f MB after the load (product objects %.1f MB, "
              "search index %.1f MB), peak +%.1f MB during it; the cache text (%.1f MB as UTF-16) is held by the "
              "preferences and not counted\n",
              double(after - base) / 1024.0, objects, double(catalog->indexBytes()) / 1e6, double(peak - base) / 1024.0,
              double(text.size() * 2) / 1e6);
}

}  // namespace

BENCHMARK(BM_Search_Catalog)->Iterations(kQueries * kPasses)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Search_SqliteFts5Trigram)->Iterations(kQueries * kPasses)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load50k)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save50k)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  measureMemory();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_catalog.p50 > 0 && g_sqlite.p50 > 0)
    std::printf("\nsearch over %d products, %d queries x %d passes:\n"
                "  Catalog::search   p50 %8.1f us  p99 %8.1f us  max %8.1f us\n"
                "  SQLite FTS5       p50 %8.1f us  p99 %8.1f us  max %8.1f us\n"
                "  SQLite / Catalog  p50 %8.1fx    p99 %8.1fx\n",
                kSearchProducts, kQueries, kPasses, g_catalog.p50, g_catalog.p99, g_catalog.max, g_sqlite.p50,
                g_sqlite.p99, g_sqlite.max, g_sqlite.p50 / g_catalog.p50, g_sqlite.p99 / g_catalog.p99);
  return 0;
}
