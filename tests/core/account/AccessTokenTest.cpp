/*
 * Tests how an account fetches, shares, caches and drops its access tokens. The fixture signs in
 * first and then installs a server that numbers each token and builds it from the test's clock,
 * lifetime and access level. Tests change those values between calls and tell a cached token from
 * a fetched one by the count of issued tokens. To act while a request is under way, they make the
 * server hold its reply, change the account, and then release it.
 */
#include "AccountFixture.h"

namespace {

using State = Account::State;

class AccessTokenTest : public AccountTest
{
protected:
    // Also written into each token as \"n\", so two tokens with the same expiry and level still
    // differ.
    int issued = 0;
    const char *access = "user";
    double lifetime = 3600;

    void SetUp() override
    {
        // Sign-in uses a handler of its own and clears the request list, so both counts are zero
        // when a test starts.
        signInWithStoredToken();
        server.handler = [this](const HttpRequest &r) {
            if (r.url.path().endsWith(QStringLiteral("api/auth/token"))) {
                ++issued;
                return json(200, "{\"token\":\"" + tokenFor(issued).toUtf8() + "\"}");
            }
            // Other paths answer \"admin\" although the sign-in said \"user\", so a session
            // refresh in a test counts as a change of level.
            return json(200, R"({"user":{"email":"a@b.c","access":"admin"}})");
        };
    }

    // Rebuilds the token from the current clock, lifetime and level, so a comparison works only
    // while these are as they were when it was issued.
    QString tokenFor(int n) const
    {
        return tokenWithPayload("{\"exp\":" + QByteArray::number(now + lifetime, 'f', 3) + ",\"access\":\"" +
                                access + "\",\"n\":" + QByteArray::number(n) + "}");
    }

    // The minimum is how many seconds the token must still be valid. A failure comes back as a
    // null string.
    QString token(double minimum = 60)
    {
        const auto result = QCoro::waitFor(account->accessTokenOrFailure(minimum));
        return result ? *result : QString();
    }
};

TEST_F(AccessTokenTest, ConcurrentCallersShareOneRequest)
{
    server.holding = true;
    auto first = account->accessTokenOrFailure();
    // The second caller asks for a longer validity and still joins the request already under way.
    auto second = account->accessTokenOrFailure(120);
    EXPECT_EQ(server.held(), 1);
    server.release();
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(issued, 1);
    EXPECT_EQ(server.requests[0].header("Authorization"), "Bearer session-1");
}

TEST_F(AccessTokenTest, CacheServesOnlyWhatStaysValidLongEnough)
{
    // A token of 100 s serves a caller who needs 60 but not one who needs 120, so the third call
    // fetches again.
    lifetime = 100;
    const QString first = token();
    EXPECT_EQ(token(60), first);
    EXPECT_NE(token(120), first);
    EXPECT_EQ(issued, 2);
    // The second token now has 100 - 40 = 60 s left. That is not enough for a minimum of 60: the
    // time left must be greater, not equal.
    now += 40; // exactly 60 s left
    token(60);
    EXPECT_EQ(issued, 3);
}

TEST_F(AccessTokenTest, TokensWithoutUsableExpiryAreNeverCached)
{
    // The expiry lies 10 s in the past, so each call needs a new request.
    lifetime = -10;
    token();
    token();
    EXPECT_EQ(issued, 2);
}

TEST_F(AccessTokenTest, WaitlistTokensAreRefetchedAndSetTheLevel)
{
    access = "waitlist";
    token();
    token();
    // The first token was good for an hour, yet the second call fetched again: a waitlist token is
    // not reused, so a raised level shows at once.
    EXPECT_EQ(issued, 2);
    // No session refresh ran here, so the level can only come from the token's access claim.
    EXPECT_EQ(account->state(), State::signedIn(QStringLiteral("a@b.c"), Access::waitlist));
    account->prefetchAccessToken();
    EXPECT_TRUE(server.requests.size() == 2u);
}

TEST_F(AccessTokenTest, PrefetchFillsTheCacheForTheNextRequest)
{
    account->prefetchAccessToken();
    // The prefetch hands back nothing to wait for, so the event loop is turned to let it finish.
    QCoreApplication::processEvents();
    EXPECT_EQ(issued, 1);
    token();
    EXPECT_EQ(issued, 1);
}

TEST_F(AccessTokenTest, UnauthorizedSignsOutAndDeletesTheSession)
{
    server.handler = [](const HttpRequest &) { return json(401, "{}"); };
    const auto result = QCoro::waitFor(account->accessTokenOrFailure());
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<AccountError>(result.error()), AccountError::signedOut());
    EXPECT_EQ(account->state(), State::signedOut());
    EXPECT_FALSE(store->value);
}

TEST_F(AccessTokenTest, ServerErrorKeepsTheStateAndIsNotRetried)
{
    server.handler = [](const HttpRequest &) { return json(500, R"({"code":"BOOM"})"); };
    const auto result = QCoro::waitFor(account->accessTokenOrFailure());
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<AccountError>(result.error()), AccountError::http(500, QStringLiteral("BOOM")));
    EXPECT_EQ(account->state(), State::signedIn(QStringLiteral("a@b.c"), Access::user));
    // One call makes one request, and the failure is not remembered: the next call asks the server
    // again.
    EXPECT_EQ(server.requests.size(), 1u);
    QCoro::waitFor(account->accessTokenOrFailure());
    EXPECT_EQ(server.requests.size(), 2u);
}

TEST_F(AccessTokenTest, SignOutWhileWaitingFailsEveryCallerAndCachesNothing)
{
    server.holding = true;
    auto first = account->accessTokenOrFailure();
    auto second = account->accessTokenOrFailure();
    // New requests are answered at once from here on, so sign-out can finish while the token
    // request stays held.
    server.holding = false;
    QCoro::waitFor(account->signOut());
    server.release();
    for (auto *task : {&first, &second}) {
        const auto result = QCoro::waitFor(std::move(*task));
        ASSERT_FALSE(result);
        EXPECT_EQ(std::get<AccountError>(result.error()), AccountError::signedOut());
    }
    account->prefetchAccessToken();
    const auto after = QCoro::waitFor(account->accessTokenOrFailure());
    EXPECT_FALSE(after);
    // The one token issued was for the held request. It arrived too late to be cached, and neither
    // the prefetch nor the last call asked for another.
    EXPECT_EQ(issued, 1);
}

TEST_F(AccessTokenTest, ANewLevelWhileWaitingMakesCallersFetchUnderTheNewKey)
{
    server.holding = true;
    auto first = account->accessTokenOrFailure();
    auto second = account->accessTokenOrFailure();
    ASSERT_EQ(server.held(), 1);
    server.holding = false;
    QCoro::waitFor(account->refreshSession()); // reports "admin": a new revision
    // Set before the release, so the second token carries the new level. The reply to the held
    // request belongs to the old level and is dropped; both callers then share one new request.
    access = "admin";
    server.release();
    const auto a = QCoro::waitFor(std::move(first));
    const auto b = QCoro::waitFor(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(*a, tokenFor(2));
    EXPECT_EQ(issued, 2);
    EXPECT_EQ(token(), tokenFor(2));
}

TEST_F(AccessTokenTest, ForgettingDuringARequestStillCachesItsToken)
{
    server.holding = true;
    auto pending = account->accessTokenOrFailure();
    // Forgetting empties the cache as it is now but does not cancel the request, whose token is
    // cached when it arrives.
    account->forgetAccessToken();
    server.release();
    const auto first = QCoro::waitFor(std::move(pending));
    EXPECT_EQ(token(), *first);
    EXPECT_EQ(issued, 1);
    account->forgetAccessToken();
    token();
    EXPECT_EQ(issued, 2);
}

TEST_F(AccessTokenTest, NoSessionFailsWithoutARequest)
{
    QCoro::waitFor(account->signOut());
    // Removes what the sign-out sent, so the list shows only requests made by the token call.
    server.requests.clear();
    const auto result = QCoro::waitFor(account->accessTokenOrFailure());
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<AccountError>(result.error()), AccountError::signedOut());
    EXPECT_TRUE(server.requests.empty());
}

} // namespace
