#pragma once

#include "TovrikCore/account/Access.h"

#include <QString>

#include <optional>

// What the user interface shows of the account: signed in (with what the server confirmed of
// it so far) or signed out. Spelled `Account::State` where the account is in scope.
class AccountState
{
public:
    static AccountState signedOut() { return AccountState(); }
    static AccountState signedIn(std::optional<QString> email, std::optional<Access> access)
    {
        AccountState state;
        state.m_signedIn = true;
        state.m_email = std::move(email);
        state.m_access = access;
        return state;
    }

    bool isSignedIn() const { return m_signedIn; }
    // Absent while signed out, or when the server has not confirmed an address yet.
    const std::optional<QString> &email() const { return m_email; }
    const std::optional<Access> &access() const { return m_access; }

    bool operator==(const AccountState &other) const = default;

private:
    AccountState() = default;

    bool m_signedIn = false;
    std::optional<QString> m_email;
    std::optional<Access> m_access;
};
