#pragma once

#include "TovrikCore/account/Account.h"

#include <QObject>

// The one access-token request in flight for a key. Every caller with that key waits for the
// same object; `finished` fires once, after `outcome` is set.
class TokenRefresh : public QObject
{
    Q_OBJECT

public:
    explicit TokenRefresh(Account::TokenKey key) : key(key) {}

    const Account::TokenKey key;
    std::optional<std::expected<Account::FetchedToken, AccountFailure>> outcome;

    void finish(std::expected<Account::FetchedToken, AccountFailure> result)
    {
        outcome = std::move(result);
        emit finished();
    }

Q_SIGNALS:
    void finished();
};
