#pragma once

#include "platform/credential_store.h"

// Credentials in the system keyring (Secret Service, Windows Credential Manager)
// through QtKeychain; there is no plain-text fallback.
class KeychainCredentialStore final : public CredentialStore {
public:
  explicit KeychainCredentialStore(QString service) : service_(std::move(service)) {}

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<bool> write(QString key, QString secret) override;
  QCoro::Task<bool> remove(QString key) override;

private:
  QString service_;
};
