#pragma once

#include "platform/app_lifecycle.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/secure_random.h"

#include <QHash>
#include <QMap>

#include <memory>
#include <vector>

// Preferences held in memory. A write (set or remove) reports failure while
// `failWrites` holds, for the next `failNext` writes, and from the `failFrom`-th
// set on (counted from 0 in `setLog`).
class MemoryPreferences final : public Preferences {
public:
  QVariant value(const QString& key) const override { return values.value(key); }
  QStringList keys() const override { return values.keys(); }
  QCoro::Task<bool> set(QString key, QVariant value) override;
  QCoro::Task<bool> remove(QString key) override;

  QHash<QString, QVariant> values;
  bool failWrites = false;
  int failNext = 0;
  int failFrom = -1;
  int writes = 0;
  QStringList setLog;  // "key=value" of every set, in order, taken or refused

  // Reports the store as one that was found damaged and set aside at start-up.
  void markSetAside() { setAside_ = SetAside{QStringLiteral("prefs.damaged"), 0}; }

private:
  bool refuses();
};

class MemoryCredentialStore final : public CredentialStore {
public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString secret) override;
  QCoro::Task<bool> remove(QString key) override;

  QHash<QString, QString> secrets;
  bool unavailable = false;
  bool refuseRemoval = false;  // reads and writes work, deletions fail
  int reads = 0;               // how often read() was called
};

// Bytes from a counter, so generated ids are predictable in tests.
class CountingRandom final : public SecureRandom {
public:
  QByteArray bytes(int count) override;
  quint8 next = 0;
};

// A clock that only moves when told; periodic timers fire on advance().
class FakeClock final : public Clock {
public:
  QDateTime now() const override { return current; }
  std::unique_ptr<PeriodicTimer> every(int ms, std::function<void()> tick) override;
  QCoro::Task<> sleep(int ms) override;
  void advance(int ms);
  int activeTimers() const;

  QDateTime current = QDateTime(QDate(2026, 12, 17), QTime(6, 30), Qt::UTC);

  struct Entry {
    int interval;
    qint64 due;
    std::function<void()> tick;
    bool alive = true;
  };
  std::vector<std::shared_ptr<Entry>> timers;
  qint64 elapsed = 0;
};

class FakeLifecycle final : public AppLifecycle {
public:
  void resume() { Q_EMIT resumed(); }
};

// All fakes in one place, handed out as a Platform.
struct FakePlatform {
  MemoryPreferences prefs;
  MemoryCredentialStore credentials;
  CountingRandom random;
  FakeClock clock;
  FakeLifecycle lifecycle;
  QHash<QString, void*> services;

  Platform platform();
};
