// Password guessing on the login and account pages is held back per account and per address,
// and every session ends.
#include "server/Server.h"
#include "server/account/AccountDirectory.h"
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

class LoginLimits : public ::testing::Test
{
protected:
    LoginLimits()
    {
        AccountDirectory::Settings settings;
        settings.now = [this] { return clock; };
        directory = std::make_unique<AccountDirectory>(
            std::vector<AccountDirectory::User>{{"ana@example.com", "right", "tester"},
                                                {"ben@example.com", "also right", "user"}},
            settings);
    }

    AccountDirectory::PasswordRefusal refusalFor(const std::string &email, const std::string &password,
                                                 const std::string &address = "10.0.0.1")
    {
        const auto signedIn = directory->signInWithPassword(email, password, "state", challenge, address);
        EXPECT_FALSE(signedIn.has_value());
        return signedIn ? AccountDirectory::PasswordRefusal::wrong : signedIn.error();
    }

    bool signsIn(const std::string &email, const std::string &password,
                 const std::string &address = "10.0.0.1")
    {
        return directory->signInWithPassword(email, password, "state", challenge, address).has_value();
    }

    double clock = 1'000'000;
    std::unique_ptr<AccountDirectory> directory;
};

using Refusal = AccountDirectory::PasswordRefusal;

TEST_F(LoginLimits, AnAccountIsHeldAfterFiveWrongPasswordsEvenForTheRightOne)
{
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(refusalFor("ana@example.com", "guess" + std::to_string(i)), Refusal::wrong);
    EXPECT_EQ(refusalFor("ana@example.com", "right"), Refusal::tooManyAttempts);
    EXPECT_EQ(refusalFor("ana@example.com", "right", "10.0.0.2"), Refusal::tooManyAttempts)
        << "another address does not help the guesser";
    EXPECT_EQ(directory->startBrowserSession("ana@example.com", "right", "10.0.0.3").error(),
              Refusal::tooManyAttempts)
        << "nor does the account page";
    EXPECT_TRUE(signsIn("ben@example.com", "also right", "10.0.0.2")) << "other accounts go on";
    clock += 301;
    EXPECT_TRUE(signsIn("ana@example.com", "right")) << "once the window has moved on";
}

TEST_F(LoginLimits, AnAddressIsHeldAfterTwentyWrongPasswordsOverManyAccounts)
{
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(refusalFor("user" + std::to_string(i) + "@example.com", "guess"), Refusal::wrong);
    EXPECT_EQ(refusalFor("ana@example.com", "right"), Refusal::tooManyAttempts);
    EXPECT_TRUE(signsIn("ana@example.com", "right", "10.0.0.9"));
}

TEST_F(LoginLimits, ARightPasswordClearsTheAccountsCount)
{
    for (int i = 0; i < 4; ++i)
        refusalFor("ana@example.com", "guess");
    EXPECT_TRUE(signsIn("ana@example.com", "right"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(refusalFor("ana@example.com", "guess"), Refusal::wrong);
}

TEST_F(LoginLimits, SessionsAndTheirAccessTokensEnd)
{
    const auto signedIn = directory->signInWithPassword("ana@example.com", "right", "state", challenge, "a");
    ASSERT_TRUE(signedIn);
    const auto exchanged = directory->exchange(signedIn->code, "state", verifier);
    ASSERT_TRUE(exchanged);
    const auto token = directory->issueAccessToken(exchanged->sessionToken);
    ASSERT_TRUE(token);
    EXPECT_TRUE(directory->acceptsAccessToken(*token));
    EXPECT_TRUE(directory->browserUser(signedIn->browserToken));

    clock += 8 * 3600 + 1;
    EXPECT_FALSE(directory->browserUser(signedIn->browserToken)) << "the browser's sign-in ended";
    EXPECT_TRUE(directory->sessionUser(exchanged->sessionToken)) << "the program's session lasts longer";

    const auto late = directory->issueAccessToken(exchanged->sessionToken);
    ASSERT_TRUE(late);
    clock += 30 * 24 * 3600;
    EXPECT_FALSE(directory->sessionUser(exchanged->sessionToken)) << "the program's session ended";
    EXPECT_FALSE(directory->issueAccessToken(exchanged->sessionToken));
    EXPECT_FALSE(directory->acceptsAccessToken(*late)) << "its access tokens end with it";
}

// The pages say why a sign-in was refused, with the status to match.
TEST(LoginPages, TellAHeldAccountApart)
{
    ServerOptions options;
    Server server(options);
    registerAccountRoutes(server, std::make_shared<AccountDirectory>(std::vector<AccountDirectory::User>{
                                      {"ana@example.com", "right", "tester"}}));
    const int port = server.bind();
    ASSERT_GT(port, 0);
    std::thread thread([&server] { server.run(); });
    while (!server.http().is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    httplib::Client client("127.0.0.1", port);
    const std::string login =
        "/login?state=s&redirect_uri=tovrik%3A%2F%2Fauth%2Fcallback&code_challenge=" + challenge;
    const auto attempt = [&](const std::string &path, const std::string &password) {
        return client.Post(path.c_str(), "email=ana%40example.com&password=" + password,
                           "application/x-www-form-urlencoded");
    };
    const auto wrong = attempt(login, "wrong");
    EXPECT_EQ(wrong->status, 401);
    EXPECT_NE(wrong->body.find("Wrong e-mail address or password."), std::string::npos);
    const auto wrongAccount = attempt("/account", "wrong");
    EXPECT_EQ(wrongAccount->status, 401);
    EXPECT_NE(wrongAccount->body.find("Wrong e-mail address or password."), std::string::npos);
    for (int i = 0; i < 3; ++i)
        attempt(login, "wrong");
    for (const std::string &path : {login, std::string("/account")}) {
        const auto held = attempt(path, "right");
        EXPECT_EQ(held->status, 429) << path;
        EXPECT_NE(held->body.find("Too many sign-in attempts. Wait a few minutes, then try again."),
                  std::string::npos)
            << path;
    }
    server.stop();
    thread.join();
}

} // namespace
