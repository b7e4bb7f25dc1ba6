#include "Tovrik/account/KeychainCredentialStore.h"

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Jobs are owned here rather than auto-deleted, so the result can be read after `finished`.
template<typename JobType> std::unique_ptr<JobType> makeJob(const QString &service, const QString &account)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    // A plaintext file in place of the secret store would put the session token on disk in clear.
    job->setInsecureFallback(false);
    job->setKey(account);
    return job;
}

QCoro::Task<void> run(QKeychain::Job *job)
{
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
}

CredentialStoreFailure failureOf(const QKeychain::Job &job)
{
    return CredentialStoreFailure{int(job.error()), job.errorString()};
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service, QString account)
    : m_service(std::move(service)), m_account(std::move(account))
{
}

QString KeychainCredentialStore::accountFor(const QUrl &serverURL)
{
    QUrl origin;
    origin.setScheme(serverURL.scheme());
    origin.setHost(serverURL.host(QUrl::FullyEncoded), QUrl::StrictMode);
    if (serverURL.port() != -1)
        origin.setPort(serverURL.port());
    const QString text = origin.toString(QUrl::FullyEncoded);
    if (serverURL.scheme().isEmpty() || serverURL.host().isEmpty() || text.isEmpty())
        return serverURL.toString(QUrl::FullyEncoded);
    return text;
}

QCoro::Task<std::expected<std::optional<QString>, CredentialStoreFailure>> KeychainCredentialStore::load()
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, m_account);
    co_await run(job.get());
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::optional<QString>();
    if (job->error() != QKeychain::NoError)
        co_return std::unexpected(failureOf(*job));
    co_return std::optional<QString>(job->textData());
}

QCoro::Task<std::expected<void, CredentialStoreFailure>> KeychainCredentialStore::save(QString token)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, m_account);
    // Stored as text, so the keyring holds the token itself (QtKeychain labels the item with the
    // service name; it offers no label of our own).
    job->setTextData(token);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError)
        co_return std::unexpected(failureOf(*job));
    co_return {};
}

QCoro::Task<std::expected<void, CredentialStoreFailure>> KeychainCredentialStore::remove()
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, m_account);
    co_await run(job.get());
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return std::unexpected(failureOf(*job));
    co_return {};
}
