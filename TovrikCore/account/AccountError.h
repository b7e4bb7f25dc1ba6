#pragma once

#include "TovrikCore/net/NetworkError.h"

#include <QString>

#include <optional>
#include <variant>

// The account's own failures.
class AccountError
{
public:
    enum class Kind {
        exchangeRefused, // the code exchange was answered 400 or 404
        http,            // another status, or a 200 whose body does not decode (status 200, no code)
        signedOut,       // no session, a 401 on an access-token request, or a reset meanwhile
        stateMismatch,   // the callback's "state" is missing or not the attempt's
        callbackRefused, // the callback is not the redirect, or carries no non-empty "code"
    };

    static AccountError exchangeRefused(std::optional<QString> code)
    {
        return {Kind::exchangeRefused, 0, code};
    }
    static AccountError http(int status, std::optional<QString> code) { return {Kind::http, status, code}; }
    static AccountError signedOut() { return {Kind::signedOut, 0, {}}; }
    static AccountError stateMismatch() { return {Kind::stateMismatch, 0, {}}; }
    static AccountError callbackRefused() { return {Kind::callbackRefused, 0, {}}; }

    Kind kind() const { return m_kind; }
    int status() const { return m_status; } // only for `http`
    const std::optional<QString> &code() const { return m_code; }

    bool operator==(const AccountError &) const = default;

private:
    AccountError(Kind kind, int status, std::optional<QString> code)
        : m_kind(kind), m_status(status), m_code(std::move(code))
    {
    }

    Kind m_kind;
    int m_status;
    std::optional<QString> m_code;
};

// The secret store could not do what was asked (no Secret Service, locked, refused).
struct CredentialStoreFailure
{
    int status = 0; // the store's own code
    QString text;

    bool operator==(const CredentialStoreFailure &) const = default;
};

// Every way an account operation can fail: its own errors, and the transport's and the store's
// failures as they came.
using AccountFailure = std::variant<AccountError, NetworkError, CredentialStoreFailure>;
