#pragma once

#include <QByteArray>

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
    double codeLifetime = 120;        // seconds a one-time code may wait for its exchange
    double accessTokenLifetime = 300; // seconds an access token stays valid
    std::function<double()> now;      // seconds since 1970; the system clock when empty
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

    // Checks the e-mail address and password of the login form and, for a correct pair, makes a
    // one-time code bound to the sign-in's state and challenge. Nothing when the pair is wrong.
    std::optional<std::string> signInWithPassword(const std::string &email, const std::string &password,
                                                  const std::string &state, const std::string &codeChallenge);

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
    std::optional<std::string> startBrowserSession(const std::string &email, const std::string &password);
    std::optional<User> browserUser(const std::string &browserToken) const;

    static bool isCodeChallenge(const std::string &text);

private:
    struct PendingCode
    {
        std::string email;
        std::string state;
        std::string codeChallenge;
        double expiry;
    };

    double now() const;
    const User *findUser(const std::string &email) const;
    std::string sign(const std::string &signingInput) const;

    Settings settings;
    std::vector<User> users;
    QByteArray signingKey;
    mutable std::mutex mutex;
    std::map<std::string, PendingCode> codes;
    std::map<std::string, std::string> sessions;        // session token -> e-mail
    std::map<std::string, std::string> browserSessions; // cookie value -> e-mail
};
