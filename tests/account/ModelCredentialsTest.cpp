/*
 * Sends rewrite requests through the text model with a signed-in account supplying its access
 * tokens, and counts what reaches the server. SetUp signs in once, and each model made afterwards
 * shares that account and its HTTP session.
 */
#include "LiveServer.h"

#include "TovrikCore/model/TovrikServerModel.h"

namespace {

// The text model with the account as its credentials, against the real server.
class ModelCredentialsTest : public ::testing::Test
{
protected:
    // The fault makes the server refuse one rewrite with a 401, which the first test needs to see
    // a token replaced.
    LiveServer live{Fault::parse("unauthorized-once")};
    QNetworkAccessManager nam; // the browser's
    HttpSession http;          // the program's
    std::shared_ptr<Account> account =
        std::make_shared<Account>(live.url(), std::make_shared<MemoryCredentialStore>(), sessionTransport(&http));

    void SetUp() override
    {
        const SignInAttempt attempt = account->beginSignIn(QStringLiteral("tovrik://auth/callback"));
        const QString callback = QCoro::waitFor(
            submitLoginForm(nam, attempt.url, QStringLiteral("ana@example.com"), QStringLiteral("correct horse")));
        ASSERT_TRUE(QCoro::waitFor(account->completeSignIn(callback, attempt)));
    }

    TovrikServerModel model()
    {
        return TovrikServerModel(
            TovrikServerModel::Configuration{live.url(), TovrikServerModel::Credentials::account(account), 20.0},
            TovrikServerModel::sessionTransport(&http));
    }
};

TEST_F(ModelCredentialsTest, ARefusedAccessTokenIsRefreshedOnce)
{
    TovrikServerModel server = model();
    const auto reply = QCoro::waitFor(server.rewrite(Rewrite::correct(), QStringLiteral("helo world")));
    ASSERT_TRUE(reply) << describe(reply.error()).toStdString();
    // The refused request and its repeat: two rewrites for one call, and the caller sees only the
    // second one's answer.
    EXPECT_EQ(live.count("/v1/rewrite"), 2);
    EXPECT_EQ(live.count("/api/auth/token"), 2); // the first token, then a fresh one after the 401
    EXPECT_EQ(account->state(), Account::State::signedIn(QStringLiteral("ana@example.com"), Access::tester));
}

TEST_F(ModelCredentialsTest, WithoutASessionTheModelSaysSignedOut)
{
    // Signing out comes before the model is made, so it has no token to send. The zero count below
    // shows that it fails without asking the server for a rewrite.
    QCoro::waitFor(account->signOut());
    TovrikServerModel server = model();
    const auto reply = QCoro::waitFor(server.rewrite(Rewrite::correct(), QStringLiteral("helo")));
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), TextModelFailure(ModelError::signedOut()));
    EXPECT_EQ(live.count("/v1/rewrite"), 0);
}

} // namespace
