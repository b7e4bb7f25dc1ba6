/*
 * Exercises how an account's state, its stored session token and its requests move together during
 * session checks and sign-out. Each test scripts the fake server and the store, runs the coroutine
 * under test, then compares the state, the store, the recorded requests or the change count. A 401
 * or a 200 reply without a user ends a session, whereas a lost connection or a 503 leaves it
 * standing. Two tests hold a reply back so that they can act in the middle of a check.
 */
#include "AccountFixture.h"

namespace {

using State = Account::State;
const QString email = QStringLiteral("a@b.c");

TEST_F(AccountTest, SessionCheckWithNothingStoredSendsNothing)
{
    QCoro::waitFor(account->refreshSession());
    EXPECT_EQ(account->state(), State::signedOut());
    EXPECT_TRUE(server.requests.empty());
    EXPECT_EQ(changes, 0);
}

TEST_F(AccountTest, OfflineLaunchKeepsTheStoredSessionUntilTheServerAnswers)
{
    store->value = QStringLiteral("session-1");
    server.handler = [](const HttpRequest &) {
        return std::unexpected(NetworkError{NetworkError::Kind::hostNotFound, QStringLiteral("offline")});
    };
    QCoro::waitFor(account->refreshSession());
    // The stored token alone is enough to count as signed in. Email and level stay empty because
    // no reply has named the user yet; the second check below fills them in.
    EXPECT_EQ(account->state(), State::signedIn(std::nullopt, std::nullopt));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].header("Authorization"), "Bearer session-1");

    server.handler = [](const HttpRequest &) {
        return json(200, R"({"user":{"email":"a@b.c","access":"tester"}})");
    };
    QCoro::waitFor(account->refreshSession());
    EXPECT_EQ(account->state(), State::signedIn(email, Access::tester));
}

TEST_F(AccountTest, ServerErrorNeverSignsOut)
{
    signInWithStoredToken();
    server.handler = [](const HttpRequest &) { return json(503, "busy"); };
    QCoro::waitFor(account->refreshSession());
    EXPECT_EQ(account->state(), State::signedIn(email, Access::user));
    EXPECT_EQ(store->value, QStringLiteral("session-1"));
}

TEST_F(AccountTest, RepliesWithoutAUserClearTheSession)
{
    // Status 200 does not keep a session by itself: a null user, no user, a null document and text
    // that is not JSON must all end like the 401.
    const std::vector<std::pair<const char *, HttpResponse>> replies = {
        {"userNull", json(200, R"({"user":null})")},
        {"userMissing", json(200, "{}")},
        {"jsonNull", json(200, "null")},
        {"notJson", json(200, "<html>")},
        {"unauthorized", json(401, "")},
    };
    for (const auto &[name, reply] : replies) {
        SCOPED_TRACE(name);
        // A new account for each row, so no state carries over from the row before.
        account = makeAccount(QUrl(QStringLiteral("https://tovrik.example")));
        signInWithStoredToken();
        server.handler = [reply](const HttpRequest &) { return reply; };
        QCoro::waitFor(account->refreshSession());
        EXPECT_EQ(account->state(), State::signedOut());
        EXPECT_FALSE(store->value);
    }
}

TEST_F(AccountTest, AccessLevelNamesAreCaseSensitive)
{
    // "Admin" does not match "admin", so the level is left empty, but the email still counts and
    // the user stays signed in.
    signInWithStoredToken(R"({"user":{"email":"a@b.c","access":"Admin"}})");
    EXPECT_EQ(account->state(), State::signedIn(email, std::nullopt));
}

TEST_F(AccountTest, OnlyANewLevelDropsTheCachedAccessToken)
{
    signInWithStoredToken();
    server.handler = [this](const HttpRequest &r) {
        // The path's end picks the reply, because this handler serves both the token request and
        // the session check.
        if (r.url.path().endsWith(QStringLiteral("token")))
            return json(200, "{\"token\":\"" + accessToken("user", now + 3600).toUtf8() + "\"}");
        return json(200, R"({"user":{"email":"a@b.c","access":"user"}})");
    };
    QCoro::waitFor(account->accessTokenOrFailure());
    const qint64 revision = account->tokenRevision();
    // The reply names "user", the level already held, so the revision stays put and the next call
    // reuses the cached token: the count below is still 1 after two calls.
    QCoro::waitFor(account->refreshSession());
    EXPECT_EQ(account->tokenRevision(), revision);
    QCoro::waitFor(account->accessTokenOrFailure());
    EXPECT_EQ(server.count(QStringLiteral("api/auth/token")), 1);

    server.handler = [](const HttpRequest &) {
        return json(200, R"({"user":{"email":"a@b.c","access":"admin"}})");
    };
    // Going from user to admin raises the revision by exactly one.
    QCoro::waitFor(account->refreshSession());
    EXPECT_EQ(account->tokenRevision(), revision + 1);
    EXPECT_EQ(account->state(), State::signedIn(email, Access::admin));
}

TEST_F(AccountTest, SignOutDuringASessionCheckWins)
{
    signInWithStoredToken();
    server.holding = true;
    server.handler = [](const HttpRequest &r) {
        if (r.url.path().endsWith(QStringLiteral("get-session")))
            return json(200, R"({"user":{"email":"a@b.c","access":"admin"}})");
        return json(200, "{}");
    };
    auto check = account->refreshSession();
    ASSERT_EQ(server.held(), 1);
    // Lets the sign-out's own request through at once. The session check is already suspended and
    // keeps waiting for release().
    server.holding = false;
    QCoro::waitFor(account->signOut());
    EXPECT_EQ(account->state(), State::signedOut());
    // Only now does the check get its reply, which names a valid admin user. It must not undo the
    // sign-out.
    server.release();
    QCoro::waitFor(std::move(check));
    EXPECT_EQ(account->state(), State::signedOut());
    EXPECT_FALSE(store->value);
}

TEST_F(AccountTest, AClaimArrivingDuringASessionCheckKeepsItsLevel)
{
    signInWithStoredToken(R"({"user":{"email":"a@b.c","access":"tester"}})");
    server.holding = true;
    server.handler = [](const HttpRequest &) {
        return json(200, R"({"user":{"email":"a@b.c","access":"tester"}})");
    };
    auto check = account->refreshSession();
    // The claim lowers tester to user at once. The held reply still says tester and must not put
    // it back.
    account->applyAccessClaim(accessToken("user", now + 600));
    EXPECT_EQ(account->state(), State::signedIn(email, Access::user));
    server.release();
    QCoro::waitFor(std::move(check));
    EXPECT_EQ(account->state(), State::signedIn(email, Access::user));
}

TEST_F(AccountTest, AnAbsentClaimNeverClearsALevel)
{
    signInWithStoredToken();
    // This payload has an expiry but no level, which must be read as "nothing said" and not as "no
    // level".
    account->applyAccessClaim(tokenWithPayload(R"({"exp":1})"));
    EXPECT_EQ(account->state(), State::signedIn(email, Access::user));
    EXPECT_EQ(changes, 0);
}

TEST_F(AccountTest, FailedDeletionIsShownAndRetriedAtTheNextRead)
{
    signInWithStoredToken();
    store->failRemove = true;
    QCoro::waitFor(account->signOut());
    EXPECT_EQ(account->state(), State::signedOut());
    EXPECT_TRUE(account->credentialsLeftInStore());
    EXPECT_EQ(changes, 2); // the credentials flag, then the state
    EXPECT_EQ(server.count(QStringLiteral("api/auth/sign-out")), 1);
    EXPECT_EQ(server.requests.back().header("Authorization"), "Bearer session-1");
    EXPECT_EQ(server.requests.back().body, "{}");

    // Emptied so that the check below counts only what the second read sends.
    server.requests.clear();
    store->failRemove = false;
    // This read deletes the leftover token instead of using it, so nothing reaches the server and
    // the flag goes down.
    QCoro::waitFor(account->refreshSession());
    EXPECT_TRUE(server.requests.empty());
    EXPECT_FALSE(account->credentialsLeftInStore());
    EXPECT_FALSE(store->value);
}

TEST_F(AccountTest, SignOutWithNothingStoredSendsNothing)
{
    QCoro::waitFor(account->signOut());
    EXPECT_TRUE(server.requests.empty());
    EXPECT_EQ(account->state(), State::signedOut());
}

TEST_F(AccountTest, AStoreThatCannotBeReadCountsAsSignedOut)
{
    store->value = QStringLiteral("session-1");
    store->failLoad = true;
    QCoro::waitFor(account->refreshSession());
    EXPECT_EQ(account->state(), State::signedOut());
    EXPECT_TRUE(server.requests.empty());
}

} // namespace
