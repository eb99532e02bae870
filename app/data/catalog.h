#pragma once

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class Preferences;

// The products of the current scope and their device cache.
class Catalog : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made once by the app")
  Q_PROPERTY(QString scope READ scope NOTIFY changed)
public:
  explicit Catalog(Preferences* prefs, QObject* parent = nullptr);

  QString scope() const { return scope_; }
  // Loads the cached catalogue of `scope`; a cache of another scope is not loaded.
  QCoro::Task<> load(QString scope);

Q_SIGNALS:
  void changed();

private:
  Preferences* prefs_;
  QString scope_;
};
