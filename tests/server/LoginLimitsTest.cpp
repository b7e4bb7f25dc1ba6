// Password guessing on the login and account pages is held back per account and address and per
// address, never for the account's owner elsewhere, and every session ends.
#include "RowName.h"
#include "TemporaryAccounts.h"

#include "server/Server.h"
#include "server/account/AccountRoutes.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

#include <thread>

namespace {

const std::string verifier(43, 'v');
const std::string challenge =
    QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();

const std::string attacker = "10.0.0.66";
const std::string owner = "192.168.1.20";

using Reason = AccountDirectory::PasswordRefusal::Reason;

class LoginLimits : public ::testing::Test
{
protected:
    AccountDirectory::Settings settings()
    {
        AccountDirectory::Settings settings = TemporaryAccounts::cheap();
        settings.now = [this] { return clock; };
        return settings;
    }

    // What one attempt comes to: -1 signed in, 0 a wrong password, else the seconds held.
    int attempt(const std::string &email, const std::string &password, const std::string &address)
    {
        const auto signedIn = directory.signInWithPassword(email, password, "state", challenge, address);
        if (signedIn)
            return -1;
        return signedIn.error().reason == Reason::wrong ? 0 : signedIn.error().retryAfter;
    }

    // A guesser who waits out each hold: `count` wrong passwords that are counted, a second apart.
    void guess(int count, bool spreadOverAccounts)
    {
        for (int i = 0; i < count; ++i) {
            const std::string email = spreadOverAccounts ? "user" + std::to_string(i) + "@example.com"
                                                         : std::string("ana@example.com");
            for (int held; (held = attempt(email, "guess", attacker)) > 0;)
                clock += held;
            clock += 1;
        }
        clock -= 1;
    }

    double clock = 1'000'000;
    TemporaryAccounts accounts{
        {{"ana@example.com", "right", "tester"}, {"ben@example.com", "also right", "user"}}, settings()};
    AccountDirectory &directory = *accounts.directory;
};

struct LockOutCase
{
    const char *name;
    int wrong;               // wrong passwords from the attacker's address, each hold waited out
    bool spread;             // over as many accounts, else all for ana
    double later;            // seconds after the last of them
    const std::string *from; // the address of the attempt that follows
    const char *email;
    const char *password;
    int expected; // -1 signed in, 0 a wrong password, else the seconds held
};

const LockOutCase lockOutCases[] = {
    {"OwnerFromACleanAddressAfterFive", 5, false, 0, &owner, "ana@example.com", "right", -1},
    {"OwnerFromACleanAddressAfterTwelve", 12, false, 0, &owner, "ana@example.com", "right", -1},
    {"OwnerFromACleanAddressAfterTwentyOverManyAccounts", 20, true, 0, &owner, "ana@example.com", "right",
     -1},
    {"FourAreFree", 4, false, 0, &attacker, "ana@example.com", "guess", 0},
    {"AttackerHeldAfterFiveEvenWithTheRightPassword", 5, false, 0, &attacker, "ana@example.com", "right", 30},
    {"AttackerMayStillTryAnotherAccount", 5, false, 0, &attacker, "ben@example.com", "also right", -1},
    {"TheFirstHoldEndsAfterThirtySeconds", 5, false, 30, &attacker, "ana@example.com", "guess", 0},
    {"EachFurtherFailureDoublesTheHold", 7, false, 10, &attacker, "ana@example.com", "guess", 110},
    {"TheLongestHoldSoFar", 8, false, 0, &attacker, "ana@example.com", "right", 240},
    // By then the earlier failures have left the window: the count is one.
    {"AfterItTheOldFailuresAreForgotten", 8, false, 240, &attacker, "ana@example.com", "guess", 0},
    {"TheWindowsEndLetsTheAttackersAddressIn", 8, false, 300, &attacker, "ana@example.com", "right", -1},
    {"AnAddressIsHeldAfterTwentyOverManyAccounts", 20, true, 5, &attacker, "ana@example.com", "right", 25},
};

using Rows::PrintTo;

class LockOut : public LoginLimits, public ::testing::WithParamInterface<LockOutCase>
{
};

TEST_P(LockOut, HoldsOnlyTheGuessersAddressAndForNoLongerThanTheWindow)
{
    const LockOutCase &c = GetParam();
    guess(c.wrong, c.spread);
    clock += c.later;
    EXPECT_EQ(attempt(c.email, c.password, *c.from), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, LockOut, ::testing::ValuesIn(lockOutCases), RowName());

// The rule alone, where counts come that no single sequence of sign-ins reaches.
TEST(SignInLimitsRule, HoldsGrowAndNeverOutlastTheWindow)
{
    const SignInLimits limits;
    struct Case
    {
        int count;
        double sinceLatest;
        double hold;
    } cases[] = {{4, 0, 0}, {5, 0, 30}, {5, 29.5, 0.5}, {6, 10, 50}, {9, 0, 300}, {40, 0, 300}, {40, 300, 0}};
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(
            limits.holdLeft({c.count, 1000}, limits.freeFailuresPerAccount, 1000 + c.sinceLatest), c.hold)
            << c.count << " failures, the latest " << c.sinceLatest << " s ago";
    }
}

TEST_F(LoginLimits, TheRightPasswordClearsTheCountOfItsAddressOnly)
{
    guess(4, false);
    EXPECT_EQ(attempt("ana@example.com", "right", attacker), -1);
    guess(4, false);
    EXPECT_EQ(attempt("ana@example.com", "guess", attacker), 0) << "the count started again";
    EXPECT_GT(attempt("ana@example.com", "guess", attacker), 0);
    EXPECT_EQ(directory.startBrowserSession("ana@example.com", "right", attacker).error().reason,
              Reason::tooManyAttempts)
        << "the account page is held the same way";
    EXPECT_TRUE(directory.startBrowserSession("ana@example.com", "right", owner));
}

TEST_F(LoginLimits, SessionsAndTheirAccessTokensEnd)
{
    const auto signedIn = directory.signInWithPassword("ana@example.com", "right", "state", challenge, "a");
    ASSERT_TRUE(signedIn);
    const auto exchanged = directory.exchange(signedIn->code, "state", verifier);
    ASSERT_TRUE(exchanged);
    EXPECT_FALSE(directory.exchange(signedIn->code, "state", verifier)) << "a code is good once";
    const auto token = directory.issueAccessToken(exchanged->sessionToken);
    ASSERT_TRUE(token);
    EXPECT_TRUE(directory.acceptsAccessToken(*token));
    EXPECT_TRUE(directory.browserUser(signedIn->browserToken));

    clock += 8 * 3600 + 1;
    EXPECT_FALSE(directory.browserUser(signedIn->browserToken)) << "the browser's sign-in ended";
    EXPECT_TRUE(directory.sessionUser(exchanged->sessionToken)) << "the program's session lasts longer";

    const auto late = directory.issueAccessToken(exchanged->sessionToken);
    ASSERT_TRUE(late);
    clock += 30 * 24 * 3600;
    EXPECT_FALSE(directory.sessionUser(exchanged->sessionToken)) << "the program's session ended";
    EXPECT_FALSE(directory.issueAccessToken(exchanged->sessionToken));
    EXPECT_FALSE(directory.acceptsAccessToken(*late)) << "its access tokens end with it";
}

// The account pages on a running server, for a test's length.
class LivePages
{
public:
    explicit LivePages(ServerOptions options = {}) : server(options)
    {
        registerAccountRoutes(server, accounts.directory);
        port = server.bind();
        thread = std::thread([this] { server.run(); });
        while (!server.http().is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LivePages()
    {
        server.stop();
        thread.join();
    }

    // A sign-in on `path`, with an X-Forwarded-For header unless `forwardedFor` is empty.
    httplib::Result attempt(const std::string &path, const std::string &password,
                            const std::string &forwardedFor = {})
    {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers headers;
        if (!forwardedFor.empty())
            headers.emplace("X-Forwarded-For", forwardedFor);
        return client.Post(path.c_str(), headers, "email=ana%40example.com&password=" + password,
                           "application/x-www-form-urlencoded");
    }

    static inline const std::string login =
        "/login?state=s&redirect_uri=tovrik%3A%2F%2Fauth%2Fcallback&code_challenge=" + challenge;

    TemporaryAccounts accounts{{{"ana@example.com", "right", "tester"}}};
    Server server;
    int port = 0;
    std::thread thread;
};

// The pages say why a sign-in was refused and when to try again, with the status to match.
TEST(LoginPages, SayWhenAHeldAddressMayTryAgain)
{
    LivePages pages;
    ASSERT_GT(pages.port, 0);
    const auto wrong = pages.attempt(LivePages::login, "wrong");
    EXPECT_EQ(wrong->status, 401);
    EXPECT_NE(wrong->body.find("Wrong e-mail address or password."), std::string::npos);
    const auto wrongAccount = pages.attempt("/account", "wrong");
    EXPECT_EQ(wrongAccount->status, 401);
    EXPECT_NE(wrongAccount->body.find("Wrong e-mail address or password."), std::string::npos);
    for (int i = 0; i < 3; ++i)
        pages.attempt(LivePages::login, "wrong");
    for (const std::string &path : {LivePages::login, std::string("/account")}) {
        const auto held = pages.attempt(path, "right");
        EXPECT_EQ(held->status, 429) << path;
        EXPECT_NE(held->body.find("Too many sign-in attempts. Try again in "), std::string::npos) << path;
        const int retryAfter = std::atoi(held->get_header_value("Retry-After").c_str());
        EXPECT_GT(retryAfter, 0);
        EXPECT_LE(retryAfter, 30);
    }
}

// Behind a reverse proxy every client comes from the proxy's address: only a proxy the server
// trusts may name the client, and only by the address it added itself.
struct ProxyCase
{
    const char *name;
    bool trusted;
    const char *guesser; // X-Forwarded-For of five wrong passwords
    const char *owner;   // X-Forwarded-For of the right one that follows
    int status;
};

const ProxyCase proxyCases[] = {
    {"TheOwnerBehindATrustedProxyIsLetIn", true, "203.0.113.9", "198.51.100.7", 303},
    {"TheGuesserBehindATrustedProxyIsHeld", true, "203.0.113.9", "203.0.113.9", 429},
    {"WhatTheClientWroteBeforeTheProxysAddressIsIgnored", true, "198.51.100.7, 203.0.113.9", "198.51.100.7",
     303},
    {"WithoutATrustedProxyTheHeaderIsIgnored", false, "203.0.113.9", "198.51.100.7", 429},
};

class BehindAProxy : public ::testing::TestWithParam<ProxyCase>
{
};

TEST_P(BehindAProxy, CountsTheClientsAddress)
{
    const ProxyCase &c = GetParam();
    ServerOptions options;
    if (c.trusted)
        options.trustedProxies = {"127.0.0.1"};
    LivePages pages(options);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pages.attempt(LivePages::login, "wrong", c.guesser)->status, 401);
    EXPECT_EQ(pages.attempt(LivePages::login, "right", c.owner)->status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Cases, BehindAProxy, ::testing::ValuesIn(proxyCases), RowName());

} // namespace
