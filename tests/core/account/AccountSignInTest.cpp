/*
 * Exercises signing in through the browser callback: beginSignIn makes an attempt, completeSignIn
 * checks the callback against it, exchanges the code for a session token, stores that token and
 * then runs a session check. The first suite varies the callback, the second varies the server's
 * reply to the exchange. The remaining tests cover the order of requests and states, transport and
 * store failures, and a sign-out before or during the exchange. A failure is a variant, so each
 * test also checks which kind of error it holds.
 */
#include "AccountFixture.h"
#include "RowName.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using State = Account::State;

struct CallbackCase
{
    const char *name;
    QString callback; // "STATE" stands for the attempt's state
    // Empty when the callback must be accepted.
    std::optional<AccountError> failure;
};

using Rows::PrintTo;

class CallbackTest : public AccountTest, public ::testing::WithParamInterface<CallbackCase>
{
};

TEST_P(CallbackTest, ChecksRedirectStateAndCode)
{
    // The exchange reply names a user without a level. The level expected below can therefore come
    // only from the session check that follows.
    server.handler = [](const HttpRequest &r) {
        if (r.url.path().endsWith(QStringLiteral("electron/token")))
            return json(200, R"({"token":"session-9","user":{"email":"a@b.c"}})");
        return json(200, R"({"user":{"email":"a@b.c","access":"user"}})");
    };
    const SignInAttempt attempt = account->beginSignIn(QStringLiteral("tovrik://auth/callback"));
    QString callback = GetParam().callback;
    // The search is case-sensitive, so the lower-case parameter name "state" is left alone. With
    // the state S, "?state=x&state=STATE" becomes "?state=x&state=S".
    callback.replace(QStringLiteral("STATE"), attempt.state);
    const auto result = QCoro::waitFor(account->completeSignIn(callback, attempt));
    if (!GetParam().failure) {
        ASSERT_TRUE(result);
        EXPECT_EQ(account->state(), State::signedIn(QStringLiteral("a@b.c"), Access::user));
        return;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<AccountError>(result.error()), *GetParam().failure);
    // A bad callback is turned down before the exchange, so its code is never sent.
    EXPECT_TRUE(server.requests.empty());
    EXPECT_FALSE(store->value);
}

// The part before the query must equal the redirect given to beginSignIn exactly, including case
// and with no added slash. The state is judged before an error parameter: "error=denied" without a
// state is a mismatch, with the right state it is a refusal. When the state appears twice the
// first one decides, and one without a value is a mismatch. An empty code or a broken percent
// escape such as "%zz" is refused, while a fragment does no harm.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, CallbackTest,
    ::testing::Values(
        CallbackCase{"accepted", QStringLiteral("tovrik://auth/callback?state=STATE&code=c1"), std::nullopt},
        CallbackCase{"fragmentIgnored", QStringLiteral("tovrik://auth/callback?state=STATE&code=c1#frag"),
                     std::nullopt},
        CallbackCase{"firstStateCounts", QStringLiteral("tovrik://auth/callback?state=STATE&state=x&code=c1"),
                     std::nullopt},
        CallbackCase{"laterStateIgnored",
                     QStringLiteral("tovrik://auth/callback?state=x&state=STATE&code=c1"),
                     AccountError::stateMismatch()},
        CallbackCase{"slashAfterPath", QStringLiteral("tovrik://auth/callback/?state=STATE&code=c1"),
                     AccountError::callbackRefused()},
        CallbackCase{"otherHost", QStringLiteral("tovrik://evil/callback?state=STATE&code=c1"),
                     AccountError::callbackRefused()},
        CallbackCase{"caseDiffers", QStringLiteral("tovrik://AUTH/callback?state=STATE&code=c1"),
                     AccountError::callbackRefused()},
        CallbackCase{"errorWithState", QStringLiteral("tovrik://auth/callback?state=STATE&error=denied"),
                     AccountError::callbackRefused()},
        CallbackCase{"errorWithoutState", QStringLiteral("tovrik://auth/callback?error=denied"),
                     AccountError::stateMismatch()},
        CallbackCase{"stateWithoutValue", QStringLiteral("tovrik://auth/callback?state&code=c1"),
                     AccountError::stateMismatch()},
        CallbackCase{"emptyCode", QStringLiteral("tovrik://auth/callback?state=STATE&code="),
                     AccountError::callbackRefused()},
        CallbackCase{"notAUrl", QStringLiteral("tovrik://auth/callback?state=STATE&code=c1%zz"),
                     AccountError::callbackRefused()}),
    RowName());

// Gives each test an attempt already begun and a callback that matches it, so the tests differ
// only in what the server, the store or a sign-out does.
class SignInTest : public AccountTest
{
protected:
    // Runs while the fixture is being constructed, so the base class must have created the account
    // by then; SetUp() would be too late.
    SignInAttempt attempt = account->beginSignIn(QStringLiteral("tovrik://auth/callback"));
    QString callback() const
    {
        return QStringLiteral("tovrik://auth/callback?state=") + attempt.state + "&code=c1";
    }
    // Waits until the sign-in has ended. A test that must act halfway calls completeSignIn itself
    // and keeps the task.
    std::expected<void, AccountFailure> complete()
    {
        return QCoro::waitFor(account->completeSignIn(callback(), attempt));
    }
};

TEST_F(SignInTest, ExchangeSendsCodeStateAndVerifierThenChecksTheSession)
{
    server.handler = [&](const HttpRequest &r) {
        if (r.url.path().endsWith(QStringLiteral("electron/token")))
            return json(200, R"({"token":"session-9"})");
        return json(200, R"({"user":{"email":"late@b.c","access":"tester"}})");
    };
    std::vector<Account::State> seen;
    // Records each announced state in order, since the state after the sign-in would show only the
    // last of them.
    account->setOnChange([&](const Account::State &s) { seen.push_back(s); });
    ASSERT_TRUE(complete());

    ASSERT_EQ(server.requests.size(), 2u);
    const HttpRequest &exchange = server.requests[0];
    EXPECT_EQ(exchange.method, "POST");
    EXPECT_EQ(exchange.url.path(), QStringLiteral("/api/auth/electron/token"));
    EXPECT_EQ(exchange.header("Content-Type"), "application/json");
    // No session exists yet, so the exchange must go out without a token. The second request
    // carries the new one.
    EXPECT_TRUE(exchange.header("Authorization").has_value() == false);
    const QJsonObject body = QJsonDocument::fromJson(exchange.body).object();
    // The code from the callback travels under the name "token", next to the state and verifier of
    // the same attempt.
    EXPECT_EQ(body.value(QStringLiteral("token")).toString(), QStringLiteral("c1"));
    EXPECT_EQ(body.value(QStringLiteral("state")).toString(), attempt.state);
    EXPECT_EQ(body.value(QStringLiteral("code_verifier")).toString(), attempt.codeVerifier);
    EXPECT_EQ(server.requests[1].header("Authorization"), "Bearer session-9");

    EXPECT_EQ(store->value, QStringLiteral("session-9"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], State::signedIn(std::nullopt, std::nullopt)); // no user in the exchange reply
    EXPECT_EQ(seen[1], State::signedIn(QStringLiteral("late@b.c"), Access::tester));
}

struct ExchangeCase
{
    const char *name;
    HttpResponse reply;
    AccountError failure;
};

// Built on SignInTest, so the callback is valid and a failure can come only from the exchange
// reply.
class ExchangeRefusalTest : public SignInTest, public ::testing::WithParamInterface<ExchangeCase>
{
};

TEST_P(ExchangeRefusalTest, FailsAndStoresNothing)
{
    server.handler = [](const HttpRequest &) { return GetParam().reply; };
    const auto result = complete();
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<AccountError>(result.error()), GetParam().failure);
    EXPECT_FALSE(store->value);
    // Tells a token that was never saved from one that was saved and then removed; the empty store
    // above would fit both.
    EXPECT_EQ(store->saves, 0);
    EXPECT_EQ(account->state(), State::signedOut());
}

// 400 and 404 mean the code was refused, with the server's own code attached if the body has one.
// 429 and 500 stay plain HTTP errors, although 429 also carries a code. A 200 without a token is a
// failure too, reported as http(200).
INSTANTIATE_TEST_SUITE_P(
    Replies, ExchangeRefusalTest,
    ::testing::Values(
        ExchangeCase{"noToken", json(200, R"({"user":{"email":"a@b.c"}})"),
                     AccountError::http(200, std::nullopt)},
        ExchangeCase{"notFoundWithCode", json(404, R"({"code":"INVALID_CODE"})"),
                     AccountError::exchangeRefused(QStringLiteral("INVALID_CODE"))},
        ExchangeCase{"badRequestNotJson", json(400, "nope"), AccountError::exchangeRefused(std::nullopt)},
        ExchangeCase{"serverErrorNotJson", json(500, "<html>"), AccountError::http(500, std::nullopt)},
        ExchangeCase{"rateLimited", json(429, R"({"code":"RATE_LIMITED"})"),
                     AccountError::http(429, QStringLiteral("RATE_LIMITED"))}),
    RowName());

TEST_F(SignInTest, NoReplyIsTheTransportsFailure)
{
    server.handler = [](const HttpRequest &) {
        return std::unexpected(NetworkError{NetworkError::Kind::timedOut, QStringLiteral("timed out")});
    };
    const auto result = complete();
    ASSERT_FALSE(result);
    // The transport's error is passed on unchanged and not wrapped in an AccountError.
    EXPECT_EQ(std::get<NetworkError>(result.error()).kind, NetworkError::Kind::timedOut);
}

TEST_F(SignInTest, AStoreThatCannotSaveFailsTheSignIn)
{
    // The server does issue a token here, but a session that cannot be stored must not count as
    // signed in.
    store->failSave = true;
    server.handler = [](const HttpRequest &) { return json(200, R"({"token":"session-9"})"); };
    const auto result = complete();
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<CredentialStoreFailure>(result.error()));
    EXPECT_EQ(account->state(), State::signedOut());
}

TEST_F(SignInTest, SignOutDuringTheExchangeVoidsIt)
{
    server.holding = true;
    server.handler = [](const HttpRequest &) { return json(200, R"({"token":"session-9"})"); };
    auto signIn = account->completeSignIn(callback(), attempt);
    // The exchange is already waiting, so this only keeps the sign-out from being held as well.
    server.holding = false;
    QCoro::waitFor(account->signOut());
    // The exchange now succeeds with a token, which must be dropped: the attempt ends with
    // signedOut() and nothing is stored.
    server.release();
    const auto result = QCoro::waitFor(std::move(signIn));
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<AccountError>(result.error()), AccountError::signedOut());
    EXPECT_FALSE(store->value);
    EXPECT_EQ(account->state(), State::signedOut());
}

TEST_F(SignInTest, SignInAfterASignOutReadsTheStoreAgain)
{
    // The attempt was begun before this sign-out and still completes afterwards. A sign-out voids
    // only an exchange that is already under way.
    signInWithStoredToken();
    QCoro::waitFor(account->signOut());
    server.handler = [](const HttpRequest &r) {
        if (r.url.path().endsWith(QStringLiteral("electron/token")))
            return json(200, R"({"token":"session-9","user":{"email":"a@b.c"}})");
        return json(200, R"({"user":{"email":"a@b.c","access":"user"}})");
    };
    ASSERT_TRUE(complete());
    // A second account has no memory of the sign-in, so its state and its "session-9" header show
    // that the new token reached the store.
    auto restarted = makeAccount(QUrl(QStringLiteral("https://tovrik.example")));
    QCoro::waitFor(restarted->refreshSession());
    EXPECT_EQ(restarted->state(), State::signedIn(QStringLiteral("a@b.c"), Access::user));
    EXPECT_EQ(server.requests.back().header("Authorization"), "Bearer session-9");
}

} // namespace
