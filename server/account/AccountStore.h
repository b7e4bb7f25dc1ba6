#pragma once

#include "server/account/DatabaseLocation.h"
#include "server/account/SignInLimits.h"

#include <QByteArray>
#include <QString>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class QSqlDatabase;

// Accounts, sign-in codes, sessions and wrong-password counts in a database, through Qt SQL.
// Every instance of the server that shares the database sees every change at once: nothing is
// kept in memory but the token-signing key, which never changes. Secrets are kept only as what
// cannot be turned back into them: codes and session tokens by their SHA-256, passwords by a
// salted hash (the callers hash; the store never sees a token or a password).
//
// Any thread may call any operation: each thread has a connection of its own, made on first use
// and closed when the thread ends or the store goes. Each change is one transaction. A database
// that fails mid-way throws `AccountStore::Failure`; the connection is opened anew on next use.
class AccountStore
{
public:
    struct Failure : std::runtime_error
    {
        using std::runtime_error::runtime_error;
    };

    // Opens the database, creating the file and the tables when they are missing, so that a
    // location that cannot be used fails here, at start, with a text that says why.
    static std::expected<std::shared_ptr<AccountStore>, QString> open(const DatabaseLocation &location);
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    struct Account
    {
        std::string email;
        std::string passwordHash;
        std::string access;
    };
    std::optional<Account> account(const std::string &email);
    void putAccount(const Account &account); // adds it, or replaces the one of that e-mail address

    struct Code
    {
        std::string email;
        std::string state;
        std::string codeChallenge;
        double expiry = 0;
    };
    void addCode(const std::string &codeHash, const Code &code);
    // Removes the code and returns what it was for: a code is good for one attempt only, even when
    // two instances are asked at once.
    std::optional<Code> takeCode(const std::string &codeHash);

    enum class SessionKind { program, browser };
    void addSession(SessionKind kind, const std::string &tokenHash, const std::string &email, double expiry);
    // The account of a session that has not ended by `now`.
    std::optional<Account> sessionAccount(SessionKind kind, const std::string &tokenHash, double now);
    void removeSession(SessionKind kind, const std::string &tokenHash);

    // Seconds a sign-in must still wait, from the failures since `since` of this account from this
    // address and of this address over all accounts; 0 lets it go on.
    using HoldRule =
        std::function<double(SignInLimits::Failures forAccount, SignInLimits::Failures fromAddress)>;
    // Asks `holdLeft` whether a sign-in may go on and, when it may, counts it as a failure at `at`
    // before its password is looked at, all in one transaction: attempts sent side by side, to one
    // instance or several, cannot slip past the count. Returns the hold, or 0 when counted.
    double countAttempt(const std::string &email, const std::string &address, double since, double at,
                        const HoldRule &holdLeft);
    // After the right password: the account's failures from that address are forgotten.
    void clearFailures(const std::string &email, const std::string &address);

    // Drops codes and sessions that ended by `now`, and failures from before `forgetBefore`.
    void sweep(double now, double forgetBefore);

    // The key access tokens are signed with: made once per database, so every instance accepts
    // the tokens of the others, and a restart those issued before it.
    QByteArray signingKey() const { return key; }

private:
    struct Shared;
    explicit AccountStore(std::shared_ptr<Shared> shared);

    QSqlDatabase connection();
    template<typename Work> auto changing(Work work);
    template<typename Work> auto reading(Work work);

    std::shared_ptr<Shared> shared;
    QByteArray key;
};
