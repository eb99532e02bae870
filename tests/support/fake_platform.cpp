#include "support/fake_platform.h"

bool MemoryPreferences::refuses() {
  ++writes;
  // failNext is used up first, even while failWrites holds.
  if (failNext > 0) {
    --failNext;
    return true;
  }
  return failWrites;
}

QCoro::Task<bool> MemoryPreferences::set(QString key, QVariant value) {
  setLog << key + QLatin1Char('=') + value.toString();
  // The log already holds this set, so its index is size - 1: with failFrom 2, the third set (size
  // 3) is the first refused.
  const bool late = failFrom >= 0 && setLog.size() > failFrom;
  // refuses() comes first so that a late set is still counted in writes.
  if (refuses() || late)
    co_return false;
  if (value.typeId() == QMetaType::Int)
    value = value.toLongLong();
  values.insert(key, value);
  Q_EMIT changed(key);
  co_return true;
}

QCoro::Task<bool> MemoryPreferences::remove(QString key) {
  if (refuses())
    co_return false;
  values.remove(key);
  Q_EMIT changed(key);
  co_return true;
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key) {
  ++reads;
  if (unavailable || !secrets.contains(key))
    co_return std::nullopt;
  co_return secrets.value(key);
}

QCoro::Task<bool> MemoryCredentialStore::write(QString key, QString secret) {
  if (unavailable)
    co_return false;
  secrets.insert(key, secret);
  co_return true;
}

QCoro::Task<bool> MemoryCredentialStore::remove(QString key) {
  if (unavailable || refuseRemoval)
    co_return false;
  secrets.remove(key);
  co_return true;
}

QByteArray CountingRandom::bytes(int count) {
  QByteArray out;
  // The counter carries on between calls and wraps from 255 to 0: bytes(3) then bytes(1) gives 0,
  // 1, 2, then 3.
  for (int i = 0; i < count; ++i)
    out.append(char(next++));
  return out;
}

namespace {
// Destroying the handle marks the shared entry dead; the clock keeps the entry but no longer fires
// it.
class FakeTimer final : public PeriodicTimer {
public:
  explicit FakeTimer(std::shared_ptr<FakeClock::Entry> e) : entry(std::move(e)) {}
  ~FakeTimer() override { entry->alive = false; }
  std::shared_ptr<FakeClock::Entry> entry;
};
}  // namespace

std::unique_ptr<PeriodicTimer> FakeClock::every(int ms, std::function<void()> tick) {
  auto e = std::make_shared<Entry>(Entry{ms, elapsed + ms, std::move(tick)});
  timers.push_back(e);
  return std::make_unique<FakeTimer>(e);
}

QCoro::Task<> FakeClock::sleep(int) { co_return; }

void FakeClock::advance(int ms) {
  const qint64 end = elapsed + ms;
  for (;;) {
    std::shared_ptr<Entry> next;
    // Picks the earliest live timer due by the end; on a tie the one registered first wins. From
    // 0, advance(250) fires a 100 ms timer at 100 and 200 and leaves it due at 300.
    for (const auto& t : timers)
      if (t->alive && t->due <= end && (!next || t->due < next->due))
        next = t;
    if (!next)
      break;
    current = current.addMSecs(next->due - elapsed);
    elapsed = next->due;
    // Rescheduled before the tick, which may itself add timers or destroy its own handle: the
    // search starts afresh and `next` keeps the entry alive.
    next->due += next->interval;
    next->tick();
  }
  current = current.addMSecs(end - elapsed);
  elapsed = end;
}

int FakeClock::activeTimers() const {
  int n = 0;
  for (const auto& t : timers)
    n += t->alive ? 1 : 0;
  return n;
}

Platform FakePlatform::platform() {
  Platform p;
  p.prefs = &prefs;
  p.credentials = &credentials;
  p.random = &random;
  p.clock = &clock;
  p.lifecycle = &lifecycle;
  p.service = [this](const char* name) { return services.value(QString::fromUtf8(name), nullptr); };
  return p;
}
