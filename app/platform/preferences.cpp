/*
 * Builds typed reads, UTF-8 access, batches and prefix listing on the virtual value(), keys(),
 * set() and remove(). Typed reads compare the stored type exactly instead of converting, so a
 * number saved under a key is not returned as text.
 */
#include "platform/preferences.h"

#include <algorithm>

std::optional<QString> Preferences::getString(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::QString)
    return std::nullopt;
  return v.toString();
}

std::optional<qint64> Preferences::getInt(const QString& key) const {
  const QVariant v = value(key);
  // qint64 is LongLong to QVariant. A value stored as a plain int has another type and gives none.
  if (v.typeId() != QMetaType::LongLong)
    return std::nullopt;
  return v.toLongLong();
}

std::optional<bool> Preferences::getBool(const QString& key) const {
  const QVariant v = value(key);
  if (v.typeId() != QMetaType::Bool)
    return std::nullopt;
  return v.toBool();
}

std::optional<QByteArray> Preferences::utf8(const QString& key) const {
  const auto text = getString(key);
  if (!text)
    return std::nullopt;
  return text->toUtf8();
}

QCoro::Task<std::optional<QByteArray>> Preferences::readUtf8(QString key) {
  co_return utf8(key);
}

QCoro::Task<bool> Preferences::setUtf8(QString key, QByteArray text) {
  // fromUtf8() replaces invalid sequences, so only valid UTF-8 reads back unchanged.
  co_return co_await set(std::move(key), QString::fromUtf8(text));
}

QCoro::Task<bool> Preferences::apply(QList<PrefChange> changes) {
  bool ok = true;
  for (PrefChange& c : changes) {
    if (c.text)
      ok = co_await setUtf8(c.key, *c.text) && ok;
    else
      ok = co_await remove(c.key) && ok;
  }
  co_return ok;
}

QList<std::pair<QString, QByteArray>> Preferences::utf8WithPrefix(const QString& prefix) const {
  // An empty prefix matches every key. Sorting follows the filter, because keys() promises no
  // order.
  QStringList names = keys();
  names.erase(std::remove_if(names.begin(), names.end(), [&](const QString& k) { return !k.startsWith(prefix); }),
              names.end());
  std::sort(names.begin(), names.end());
  QList<std::pair<QString, QByteArray>> out;
  // Keys holding numbers or booleans are left out, since utf8() gives none for them.
  for (const QString& k : names)
    if (auto text = utf8(k))
      out.append({k, std::move(*text)});
  return out;
}

QCoro::Task<bool> Preferences::reopen() { co_return available(); }
