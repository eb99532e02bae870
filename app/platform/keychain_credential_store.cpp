/*
 * Each operation builds a QtKeychain job for the service name and key, starts it, suspends until
 * it finishes and turns the job's error code into the result.
 */
#include "platform/keychain_credential_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

template <typename Job>
std::unique_ptr<Job> makeJob(const QString& service, const QString& key) {
  auto job = std::make_unique<Job>(service);
  // The unique_ptr owns the job. With auto-delete on, the job would also delete itself after
  // finishing, while its error and text are still to be read.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

}  // namespace

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  job->start();
  co_await qCoro(job.get(), &QKeychain::Job::finished);
  // A missing entry, a refused access and a locked keyring all look the same to the caller.
  if (job->error() != QKeychain::NoError)
    co_return std::nullopt;
  co_return job->textData();
}

QCoro::Task<bool> KeychainCredentialStore::write(QString key, QString secret) {
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(secret);
  job->start();
  co_await qCoro(job.get(), &QKeychain::Job::finished);
  co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> KeychainCredentialStore::remove(QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  job->start();
  co_await qCoro(job.get(), &QKeychain::Job::finished);
  co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}
