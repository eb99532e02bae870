#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1String>

#include <memory>
#include <vector>

// One product's compact record from the catalogue's store, held by itself: it
// stays readable while the store goes on changing or is replaced (it keeps the
// block it lies in, so holders that keep a product for long make its object).
// A member is read without making the whole JSON object.
class ProductRecord {
public:
  ProductRecord() = default;
  bool isNull() const { return !at_; }
  // The member's value; undefined when the product lacks it.
  QJsonValue value(QLatin1String key) const;
  // The whole object, members in the order QJsonObject keeps them.
  QJsonObject object() const;
  // Its JSON text as QJsonDocument::Compact writes the object.
  void writeJson(QByteArray& out) const;

private:
  friend class ProductStore;
  std::shared_ptr<const char> at_;                          // the record within its chunk
  std::shared_ptr<const std::vector<QByteArray>> names_;    // the store's key names by id
};
