#include "data/catalog.h"

Catalog::Catalog(Preferences* prefs, QObject* parent) : QObject(parent), prefs_(prefs) {}

QCoro::Task<> Catalog::load(QString scope) {
  scope_ = scope;
  Q_EMIT changed();
  co_return;
}
