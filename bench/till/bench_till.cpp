// Scan to cart line on a generated 100,000-product catalogue: the till's submit of
// a scanned barcode (code index, cart add with repricing), the till's line rows
// following the cart, and the totals the bar shows. p50/p99 per scan.
#include "catalog_gen.h"

#include "data/cart.h"
#include "data/catalog.h"
#include "platform/preferences.h"
#include "screens/selling/till_lines.h"
#include "screens/selling/till_screen.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// Measures how long a scan takes until its line is in the cart and the total is ready to show. One
// shared World holds an in-memory store, the catalogue loaded from it, the cart and the till
// screen on top of both. The benchmark feeds it shuffled barcodes, keeps each scan's time and
// leaves the percentiles in g_scan, from which main prints the result and picks the exit code.
constexpr int kProducts = 100000;
constexpr int kLinesPerBill = 40;
const QString kScope = QStringLiteral("ravi@s12");

// Keeps the values in a hash, so no disk access enters the setup or the scans. The tasks finish
// without suspending, and key and value are taken by value so that the coroutine owns its copies.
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

// The till and the catalogue hold plain pointers to members declared above them, so this order
// keeps those alive until their users are destroyed.
struct World {
  MemoryPrefs prefs;
  std::unique_ptr<Catalog> catalog;
  Cart cart;
  std::unique_ptr<TillScreen> till;
  QStringList codes;  // barcodes a cashier scans

  World() {
    const QList<QJsonObject> products = catalog_gen::products(kProducts);
    prefs.values.insert(Catalog::kCacheKey, catalog_gen::cacheText(kScope, products));
    catalog = std::make_unique<Catalog>(&prefs);
    QCoro::waitFor(catalog->load(kScope));
    till = std::make_unique<TillScreen>(&cart, catalog.get(), nullptr, nullptr, nullptr);
    // A near-expiry product waits for the cashier's answer; the rest add at once
    // (or are refused with their message, as a scan is).
    for (const QJsonObject& p : products) {
      const QString code = Product(p).barcode();
      if (!code.isEmpty() && p.value(QStringLiteral("expiry_status")) != QStringLiteral("near_expiry"))
        codes << code;
    }
    // The fixed seed repeats the same scan order on every run of the same build, while the shuffle
    // keeps scans from walking the catalogue in its stored order.
    std::mt19937 shuffle(catalog_gen::kSeed);
    std::shuffle(codes.begin(), codes.end(), shuffle);
  }
};

// Built on the first call. main makes that call before the benchmarks start, so creating the
// catalogue is not part of any run.
World& world() {
  static World w;
  return w;
}

struct Percentiles {
  double p50 = 0, p99 = 0, max = 0;
};
Percentiles g_scan;

Percentiles percentiles(std::vector<double> us) {
  Percentiles p;
  if (us.empty())
    return p;
  std::sort(us.begin(), us.end());
  // The index is cut down to a whole number and capped at the last element. With 20,000 samples
  // p99 is element 19,800, which leaves 199 samples above it.
  const auto at = [&](double f) { return us[std::min(us.size() - 1, size_t(f * double(us.size())))]; };
  p.p50 = at(0.50);
  p.p99 = at(0.99);
  p.max = us.back();
  return p;
}

void BM_ScanToCartLine(benchmark::State& state) {
  World& w = world();
  std::vector<double> us;
  size_t i = 0;
  int lines = 0;
  for (auto _ : state) {
    if (w.cart.lines().size() >= kLinesPerBill) {
      // Clearing happens before the clock starts, so starting a new bill costs the scan nothing.
      w.cart.clear();  // the next bill
    }
    const QString& code = w.codes[qsizetype(i++ % size_t(w.codes.size()))];
    const auto t0 = std::chrono::steady_clock::now();
    QCoro::waitFor(w.till->submitCode(code));
    // Both totals are read before the clock stops, so the work of bringing them up to date counts
    // as part of the scan.
    const double total = w.cart.grandTotal();
    const QString shown = w.till->totalText();
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(shown);
    lines += int(w.cart.lines().size());
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
  }
  g_scan = percentiles(std::move(us));
  state.counters["p50_us"] = g_scan.p50;
  state.counters["p99_us"] = g_scan.p99;
  state.counters["max_us"] = g_scan.max;
  // The average bill length after a scan. If every scan added a new line, it would be (1 + ... +
  // 40) / 40 = 20.5.
  state.counters["lines_in_bill"] = double(lines) / double(state.iterations());
  state.counters["rows"] = w.till->lines()->rowCount();
}

}  // namespace

// Manual time makes the library use the seconds handed to SetIterationTime, and the fixed count
// gives the percentiles the same number of samples each run.
BENCHMARK(BM_ScanToCartLine)->UseManualTime()->Iterations(20000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  world();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::printf("scan to cart line, %d products: p50 %.1f us, p99 %.1f us, max %.1f us (goal p99 < 5000 us)\n",
              kProducts, g_scan.p50, g_scan.p99, g_scan.max);
  benchmark::Shutdown();
  return g_scan.p99 < 5000 ? 0 : 1;
}
