#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The user's protected credential store (the session token lives only here).
class CredentialStore {
public:
  virtual ~CredentialStore() = default;
  // The stored secret; none when there is none or the store cannot be read.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
  // True when the key is gone afterwards (also when it never existed).
  virtual QCoro::Task<bool> remove(QString key) = 0;
};
