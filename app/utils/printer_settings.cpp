#include "utils/printer_settings.h"

#include "platform/platform.h"
#include "platform/preferences.h"
#include "platform/running_app.h"

namespace {

Preferences* appPreferences() {
  const Platform* platform = running_app::platform();
  return platform ? platform->prefs : nullptr;
}

}  // namespace

PrinterSettings::PrinterSettings(StoreLookup store, QObject* parent)
    : QObject(parent), store_(store ? std::move(store) : StoreLookup(appPreferences)) {}

void PrinterSettings::readStored(Preferences* prefs) {
  // A value of another type ends the reading; what was read so far stays.
  if (prefs->contains(kMacKey)) {
    auto v = prefs->getString(kMacKey);
    if (!v)
      return;
    mac_ = *v;
  } else {
    mac_.clear();
  }
  if (prefs->contains(kNameKey)) {
    auto v = prefs->getString(kNameKey);
    if (!v)
      return;
    name_ = *v;
  } else {
    name_.clear();
  }
  if (prefs->contains(kPaperKey)) {
    auto v = prefs->getInt(kPaperKey);
    if (!v)
      return;
    paper_ = int(*v);
  } else {
    paper_ = 58;
  }
  if (prefs->contains(kShopAutoKey)) {
    auto v = prefs->getBool(kShopAutoKey);
    if (!v)
      return;
    shopAuto_ = *v;
  } else {
    shopAuto_ = false;
  }
}

QCoro::Task<> PrinterSettings::load() {
  if (loaded_)
    co_return;
  // Set first, so a second call while this one runs returns at once.
  loaded_ = true;
  if (Preferences* prefs = store_())
    readStored(prefs);
  Q_EMIT changed();
}

QCoro::Task<> PrinterSettings::set(Change change) {
  if (change.mac)
    mac_ = *change.mac;
  if (change.name)
    name_ = *change.name;
  if (change.paper)
    paper_ = *change.paper;
  Q_EMIT changed();
  Preferences* prefs = store_();
  if (!prefs)
    co_return;
  // A failed write ends this call's writing; memory keeps the values.
  if (!co_await prefs->set(kMacKey, mac_))
    co_return;
  if (!co_await prefs->set(kNameKey, name_))
    co_return;
  co_await prefs->set(kPaperKey, qint64(paper_));
}

QCoro::Task<> PrinterSettings::setShopAuto(bool value) {
  shopAuto_ = value;
  Q_EMIT changed();
  if (Preferences* prefs = store_())
    co_await prefs->set(kShopAutoKey, value);
}

namespace printer {

PrinterSettings& settings() {
  static auto* instance = new PrinterSettings;
  return *instance;
}

}  // namespace printer
