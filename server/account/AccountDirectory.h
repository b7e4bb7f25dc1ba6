#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <chrono>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct AccountDirectorySettings
{
    double codeLifetime = 120;                // seconds a one-time code may wait for its exchange
    double accessTokenLifetime = 300;         // seconds an access token stays valid
    double sessionLifetime = 30 * 24 * 3600;  // seconds a program's session lasts from sign-in
    double browserSessionLifetime = 8 * 3600; // seconds the account page's sign-in lasts
    // Wrong passwords allowed within `attemptWindow` seconds, per account and per address; past
    // either, every sign-in there is refused, the right password too, until the window has moved on.
    int failuresPerAccount = 5;
    int failuresPerAddress = 20;
    double attemptWindow = 300;
    std::function<double()> now; // seconds since 1970; the system clock when empty
};

// The stand-in server's accounts: users and their access levels from its settings, browser
// sign-ins waiting for their code exchange, sessions and the access tokens issued for them. All
// of it lives in memory; every operation may be called from any of the server's threads.
class AccountDirectory
{
public:
    using Settings = AccountDirectorySettings;

    struct User
    {
        std::string email;
        std::string password;
        std::string access; // "waitlist", "tester", "admin" or "user"
    };

    // The users file: a JSON array of {"email", "password", "access"} objects.
    static std::expected<std::vector<User>, std::string> parseUsers(const QByteArray &json);

    explicit AccountDirectory(std::vector<User> users, Settings settings = Settings());

    // The only callback the login page redirects to.
    static constexpr const char *redirectURI = "tovrik://auth/callback";

    enum class PasswordRefusal {
        wrong,           // no such user, or not their password
        tooManyAttempts, // too many wrong passwords lately for this account or from this address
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
    std::optional<User> sessionUser(const std::string &sessionToken) const;
    void signOut(const std::string &sessionToken);
    std::optional<std::string> issueAccessToken(const std::string &sessionToken);
    // Whether this is an access token the directory issued, unexpired, for a live session.
    bool acceptsAccessToken(const std::string &token) const;

    // For the browser's own sign-in on the account page (a cookie, not a program's session).
    std::expected<std::string, PasswordRefusal>
    startBrowserSession(const std::string &email, const std::string &password, const std::string &address);
    std::optional<User> browserUser(const std::string &browserToken) const;

    static bool isCodeChallenge(const std::string &text);

    // The claims of an access token's payload, read without checking its signature; empty when
    // the token is not three dot-separated parts with a JSON object in the middle.
    static QJsonObject claimsOf(const std::string &token);

private:
    struct PendingCode
    {
        std::string email;
        std::string state;
        std::string codeChallenge;
        double expiry;
    };

    struct Session
    {
        std::string email;
        double expiry;
    };
    using Failures = std::map<std::string, std::vector<double>>; // key -> times of wrong passwords

    double now() const;
    const User *findUser(const std::string &email) const;
    std::string sign(const std::string &signingInput) const;
    // The user for a correct pair, counting wrong ones against the account and the address.
    std::expected<const User *, PasswordRefusal>
    checkPassword(const std::string &email, const std::string &password, const std::string &address);
    std::optional<User> liveUser(const std::map<std::string, Session> &table, const std::string &token) const;

    Settings settings;
    std::vector<User> users;
    QByteArray signingKey;
    mutable std::mutex mutex;
    std::map<std::string, PendingCode> codes;
    std::map<std::string, Session> sessions;        // session token -> user and end
    std::map<std::string, Session> browserSessions; // cookie value -> user and end
    Failures accountFailures;
    Failures addressFailures;
};
