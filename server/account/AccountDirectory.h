#pragma once

#include "server/account/AccountStore.h"
#include "server/account/PasswordHash.h"
#include "server/account/SignInLimits.h"

#include <QByteArray>
#include <QJsonObject>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AccountDirectorySettings
{
    double codeLifetime = 120;                // seconds a one-time code may wait for its exchange
    double accessTokenLifetime = 300;         // seconds an access token stays valid
    double sessionLifetime = 30 * 24 * 3600;  // seconds a program's session lasts from sign-in
    double browserSessionLifetime = 8 * 3600; // seconds the account page's sign-in lasts
    SignInLimits limits;                      // how wrong passwords hold back further sign-ins
    int passwordIterations = PasswordHash::defaultIterations; // the cost of new password hashes
    std::function<double()> now; // seconds since 1970; the system clock when empty
};

// The server's accounts: users and their access levels, browser sign-ins waiting for their code
// exchange, sessions and the access tokens issued for them. Everything lives in the account
// store, so it outlasts a restart and is shared by every instance on the same database; every
// operation may be called from any of the server's threads. A failing database throws
// `AccountStore::Failure`, which the server answers with 500: never as a refusal, which would
// sign the program out.
class AccountDirectory
{
public:
    using Settings = AccountDirectorySettings;

    // A user of the users file.
    struct User
    {
        std::string email;
        std::string password;
        std::string access; // "waitlist", "tester", "admin" or "user"
    };
    // A signed-in user, as the endpoints show them.
    struct Member
    {
        std::string email;
        std::string access;
    };

    // The users file: a JSON array of {"email", "password", "access"} objects.
    static std::expected<std::vector<User>, std::string> parseUsers(const QByteArray &json);

    explicit AccountDirectory(std::shared_ptr<AccountStore> store, Settings settings = Settings());

    // Adds the users of the users file, or brings a stored account up to date with its line. An
    // account whose password and access are unchanged is left as it is.
    void seed(const std::vector<User> &users);
    // Drops the codes and sessions that have ended and the failures the limits no longer count.
    void sweep();

    // The only callback the login page redirects to.
    static constexpr const char *redirectURI = "tovrik://auth/callback";

    struct PasswordRefusal
    {
        enum class Reason {
            wrong,           // no such user, or not their password
            tooManyAttempts, // too many wrong passwords lately from this address
        };
        Reason reason = Reason::wrong;
        int retryAfter = 0; // whole seconds until the next attempt may be made, when held
    };
    struct SignedIn
    {
        std::string code;         // the one-time code for the program
        std::string browserToken; // the browser's own session, for the account page
    };
    // Checks the e-mail address and password of the login form, sent from `address`, and for a
    // correct pair makes a one-time code bound to the sign-in's state and challenge.
    std::expected<SignedIn, PasswordRefusal>
    signInWithPassword(const std::string &email, const std::string &password, const std::string &state,
                       const std::string &codeChallenge, const std::string &address);

    struct Refusal
    {
        int status;
        std::string code;
    };
    struct Exchanged
    {
        std::string sessionToken;
        std::string email;
    };
    // Trades a one-time code for a session. The code is used up by the first attempt, right or
    // wrong, so a guessed verifier gets no second try.
    std::expected<Exchanged, Refusal> exchange(const std::string &code, const std::string &state,
                                               const std::string &codeVerifier);

    // The user of a live session.
    std::optional<Member> sessionUser(const std::string &sessionToken) const;
    void signOut(const std::string &sessionToken);
    std::optional<std::string> issueAccessToken(const std::string &sessionToken);
    // Whether this is an access token signed with the store's key, unexpired, for a live session.
    bool acceptsAccessToken(const std::string &token) const;

    // For the browser's own sign-in on the account page (a cookie, not a program's session).
    std::expected<std::string, PasswordRefusal>
    startBrowserSession(const std::string &email, const std::string &password, const std::string &address);
    std::optional<Member> browserUser(const std::string &browserToken) const;

    static bool isCodeChallenge(const std::string &text);

    // The claims of an access token's payload, read without checking its signature; empty when
    // the token is not three dot-separated parts with a JSON object in the middle.
    static QJsonObject claimsOf(const std::string &token);

private:
    double now() const;
    std::string sign(const std::string &signingInput) const;
    // The account for a correct pair, after the limits on wrong passwords from `address`.
    std::expected<AccountStore::Account, PasswordRefusal>
    checkPassword(const std::string &email, const std::string &password, const std::string &address);
    std::string startSession(AccountStore::SessionKind kind, const std::string &email, double lifetime);
    std::optional<Member> liveMember(AccountStore::SessionKind kind, const std::string &token) const;

    std::shared_ptr<AccountStore> store;
    Settings settings;
};
