#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// The suite registry: the list of the suite's apps that the backend publishes at
// "/static/zuli-apps.json". The last accepted one is kept in the preferences store
// ("zuli.registry"), applied at its first use in a run, then fetched afresh.
namespace zuli_registry {

// Raised by 1 each time a registry is applied; the suite apps page redraws on it.
class RegistryVersion : public QObject {
  Q_OBJECT
public:
  int value() const { return value_; }
  void raise();
Q_SIGNALS:
  void changed(int value);

private:
  int value_ = 0;
};
RegistryVersion& zuliRegistryVersion();

// Applies the stored copy once per run (the first call starts it, every call awaits
// it), then starts a registry refresh and the content download without waiting.
QCoro::Task<> ensureZuliRegistry();
// Fetches and applies a fresh registry. Not forced: one fetch per run, shared by
// every caller, whose result is remembered. True when a registry was fetched,
// applied and stored.
QCoro::Task<bool> refreshZuliRegistry(bool force = false);
// Parses a registry text and applies it; false (nothing changed) when it is not an
// object whose "apps" is a list of at least 2 well-formed app objects.
bool apply(const QString& text);

}  // namespace zuli_registry
