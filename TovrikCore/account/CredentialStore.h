#pragma once

#include "TovrikCore/account/AccountError.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <expected>
#include <optional>

// Where the account keeps its one secret across launches: the session token.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;

    // The stored token, or nothing when none is stored.
    virtual QCoro::Task<std::expected<std::optional<QString>, CredentialStoreFailure>> load() = 0;
    // Stores the token, replacing any stored one.
    virtual QCoro::Task<std::expected<void, CredentialStoreFailure>> save(QString token) = 0;
    // Removes the stored token; removing one that is not there succeeds.
    virtual QCoro::Task<std::expected<void, CredentialStoreFailure>> remove() = 0;
};
