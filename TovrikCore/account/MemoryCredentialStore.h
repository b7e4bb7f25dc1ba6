#pragma once

#include "TovrikCore/account/CredentialStore.h"

#include <QMutex>

// A store that keeps the token in memory only, for runs where no secret store is wanted.
class MemoryCredentialStore final : public CredentialStore
{
public:
    QCoro::Task<std::expected<std::optional<QString>, CredentialStoreFailure>> load() override;
    QCoro::Task<std::expected<void, CredentialStoreFailure>> save(QString token) override;
    QCoro::Task<std::expected<void, CredentialStoreFailure>> remove() override;

private:
    QMutex m_lock;
    std::optional<QString> m_value;
};
