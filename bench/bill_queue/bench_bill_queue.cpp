// keep() and drop() of one sale while 0, 1,000, 10,000 or 50,000 bills are already queued,
// on the real SQLite preferences store in a temporary folder (each is a durable
// write). The queued bills are stored the way the version before stored them and
// moved to rows by the first load, as on a device that was updated.
#include "data/bill_queue.h"
#include "platform/clock.h"
#include "platform/secure_random.h"
#include "platform/sqlite_preferences.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// A sale of eight lines, as the cart writes it.
QJsonObject saleOf(int n) {
  QJsonArray items;
  for (int i = 0; i < 8; ++i) {
    const double price = 20 + ((n * 7 + i * 13) % 400) + 0.5 * (i % 2);
    items.append(QJsonObject{{QStringLiteral("id"), 1000 + (n * 31 + i) % 5000},
                             {QStringLiteral("quantity"), 1 + i % 3},
                             {QStringLiteral("selling_price"), price},
                             {QStringLiteral("mrp"), price + 10},
                             {QStringLiteral("discount"), 0},
                             {QStringLiteral("tax_rate"), i % 2 ? 5 : 18},
                             {QStringLiteral("is_free"), false},
                             {QStringLiteral("is_cold"), false},
                             {QStringLiteral("parent_cart_idx"), QJsonValue::Null}});
  }
  return QJsonObject{{QStringLiteral("items"), items},
                     {QStringLiteral("customer_id"), QJsonValue::Null},
                     {QStringLiteral("payments"), QJsonObject{{QStringLiteral("cash"), 1240.5},
                                                              {QStringLiteral("card"), 0},
                                                              {QStringLiteral("upi"), 0},
                                                              {QStringLiteral("credit"), 0}}},
                     {QStringLiteral("discount"), 0},
                     {QStringLiteral("notes"), QString()},
                     {QStringLiteral("gift_card_no"), QString()},
                     {QStringLiteral("loyalty_points_redeem"), 0},
                     {QStringLiteral("carry_bags"), QJsonArray()}};
}

// Median, 99th percentile and worst of the measured keeps, in milliseconds.
void reportSpread(benchmark::State& state, std::vector<double> ms) {
  if (ms.empty())
    return;
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}

struct Spread {
  double p50 = 0, p99 = 0;
};
std::map<std::pair<int, int>, Spread> g_spread;  // (queued, 0 keep / 1 drop)

Spread spreadOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]};
}

// `grow`: every kept bill stays, so the queue grows past `queued` during the run;
// otherwise each bill is dropped again, and the drop is measured too.
void keepWith(benchmark::State& state, bool grow) {
  const int queued = int(state.range(0));
  QTemporaryDir dir;
  SqlitePreferences prefs(dir.filePath(QStringLiteral("prefs.sqlite")));
  SystemClock clock;
  SystemSecureRandom random;
  // A big catalogue cache beside the queue, as on a shop's device.
  QCoro::waitFor(prefs.set(QStringLiteral("business.catalog.v1"), QString(4'000'000, QLatin1Char('x'))));
  {
    // The queued bills are stored once, then restored as at start-up.
    QByteArray text = "[";
    for (int i = 0; i < queued; ++i) {
      PendingBill b;
      b.uid = bill_queue::newBillUid(random);
      b.madeAt = QDateTime::currentDateTime();
      if (i)
        text += ',';
      text += QStringLiteral(R"({"uid":"%1","made_at":"%2","payload":%3,"total":1240,"scope":"ravi@s12","status":"waiting","error":null})")
                  .arg(b.uid, bill_queue::localStamp(b.madeAt),
                       QString::fromUtf8(QJsonDocument(saleOf(i)).toJson(QJsonDocument::Compact)))
                  .toUtf8();
    }
    text += "]";
    QCoro::waitFor(prefs.set(BillQueue::kKey, QString::fromUtf8(text)));
  }
  BillQueue queue(&prefs, &clock, &random);
  QCoro::waitFor(queue.load());
  if (queue.size() != queued) {
    state.SkipWithError("the queued bills did not load");
    return;
  }
  const QJsonObject sale = saleOf(queued + 1);
  std::vector<double> times, drops;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const PendingBill bill = QCoro::waitFor(queue.keep(sale, QStringLiteral("ravi@s12"), 1240));
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
    if (!grow) {
      timer.restart();
      QCoro::waitFor(queue.drop(bill));
      drops.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
  }
  reportSpread(state, times);
  state.counters["queued"] = queued;
  if (!grow) {
    g_spread[{queued, 0}] = spreadOf(times);
    g_spread[{queued, 1}] = spreadOf(drops);
  }
}

}  // namespace

void keepWithQueued(benchmark::State& state) { keepWith(state, false); }
void keepGrowingFrom(benchmark::State& state) { keepWith(state, true); }

BENCHMARK(keepWithQueued)->Arg(0)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(keepGrowingFrom)->Arg(10000)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nkeep and drop of one bill, on the real store (ms):\n");
  for (const auto& [key, s] : g_spread)
    std::printf("  %-4s with %5d queued: p50 %6.2f  p99 %6.2f\n", key.second ? "drop" : "keep", key.first, s.p50, s.p99);
  return 0;
}
