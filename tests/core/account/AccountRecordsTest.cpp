/*
 * Checks the parts of an account that work without any exchange with a server: level names, state
 * equality, decoding of replies and token claims, building of requests and the login address. Much
 * of it calls static functions directly. Where an account object is needed, it gets an in-memory
 * store and a fake transport, and the test looks only at the request or address it builds. Token
 * shapes and base addresses are tables, one row for each case.
 */
#include "FakeAccountTransport.h"
#include "RowName.h"

#include "TovrikCore/account/Account.h"
#include "TovrikCore/account/MemoryCredentialStore.h"

#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Matching respects case, and an unknown or empty name gives no level at all instead of a default
// one.
TEST(AccessTest, LevelsMatchTheirNamesExactly)
{
    EXPECT_EQ(accessFromName(QStringLiteral("admin")), Access::admin);
    EXPECT_EQ(accessFromName(QStringLiteral("waitlist")), Access::waitlist);
    EXPECT_EQ(accessFromName(QStringLiteral("Admin")), std::nullopt);
    EXPECT_EQ(accessFromName(QStringLiteral("")), std::nullopt);
}

TEST(AccountStateTest, EqualityComparesAddressAndLevel)
{
    using State = Account::State;
    EXPECT_EQ(State::signedOut(), State::signedOut());
    // Signed in with nothing known about the user is still not signed out, so the state cannot be
    // told from the address alone.
    EXPECT_NE(State::signedIn(std::nullopt, std::nullopt), State::signedOut());
    EXPECT_EQ(State::signedIn(QStringLiteral("a@b.c"), Access::user),
              State::signedIn(QStringLiteral("a@b.c"), Access::user));
    EXPECT_NE(State::signedIn(QStringLiteral("a@b.c"), Access::user),
              State::signedIn(QStringLiteral("a@b.c"), std::nullopt));
    EXPECT_NE(State::signedIn(QStringLiteral("a@b.c"), Access::user),
              State::signedIn(std::nullopt, Access::user));
}

TEST(AccountRepliesTest, DecodingIsStrictAboutListedMembersOnly)
{
    // Members nobody listed are ignored, whatever their type.
    EXPECT_TRUE(Account::ExchangeReply::decode(R"({"token":"t","extra":[1]})"));
    EXPECT_FALSE(Account::ExchangeReply::decode(R"({"user":{"email":"a"}})"));
    // The user is optional, but a wrong type inside it fails the whole reply, even though the
    // token is good. A user of null counts as absent.
    EXPECT_FALSE(Account::ExchangeReply::decode(R"({"token":"t","user":{"email":7}})"));
    EXPECT_EQ(Account::ExchangeReply::decode(R"({"token":"t","user":null})")->user.has_value(), false);

    // The result has two layers: the outer says whether the reply could be read, the inner whether
    // there is a session. So null is a good reply without a session, while text that is not JSON
    // fails the outer layer.
    const auto nullSession = Account::Session::decode(" null ");
    ASSERT_TRUE(nullSession);
    EXPECT_FALSE(*nullSession);
    // A session whose user is null is still a session, unlike a reply of null.
    const auto noUser = Account::Session::decode(R"({"user":null})");
    ASSERT_TRUE(noUser && *noUser);
    EXPECT_FALSE((*noUser)->user);
    EXPECT_FALSE(Account::Session::decode("not json"));
    EXPECT_FALSE(Account::Session::decode(R"({"user":{"access":1}})"));

    EXPECT_FALSE(Account::TokenReply::decode(R"({"token":12})"));
    EXPECT_EQ(Account::TokenReply::decode(R"({"token":"abc"})")->token, QStringLiteral("abc"));
    EXPECT_EQ(Account::ErrorReply::decode(R"({"code":"RATE_LIMITED"})")->code,
              QStringLiteral("RATE_LIMITED"));
    // The fraction of a second survives decoding. An expiry given as a string is refused, not
    // converted.
    EXPECT_DOUBLE_EQ(*Account::Claims::decode(R"({"exp":1700000000.25})")->exp, 1700000000.25);
    EXPECT_FALSE(Account::Claims::decode(R"({"exp":"1700000000"})"));
}

// A payload of nullopt means the token must be refused.
struct JwtCase
{
    const char *name;
    QString token;
    std::optional<QByteArray> payload;
};

using Rows::PrintTo;

class JwtPayloadTest : public ::testing::TestWithParam<JwtCase>
{
};

// Empty pieces are dropped before counting, so \"h..x.s\" has three pieces and passes, while two
// or four are refused. Base64 works in groups of four characters: 26 leave two over and need two
// padding characters, but 25 leave one, which cannot make a byte. The URL alphabet has \"-\" for
// 62 and \"_\" for 63, so \"-_8\" gives the bytes fb ff.
TEST_P(JwtPayloadTest, DecodesTheMiddlePiece)
{
    EXPECT_EQ(Account::jwtPayload(GetParam().token), GetParam().payload);
}

// "{\"a\":\"bcdefghijkl\"}" base64url-encodes to 22 characters; 21 cannot be completed.
INSTANTIATE_TEST_SUITE_P(
    Tokens, JwtPayloadTest,
    ::testing::Values(
        JwtCase{"threePieces", QStringLiteral("h.eyJleHAiOjF9.s"), QByteArray(R"({"exp":1})")},
        JwtCase{"twoPieces", QStringLiteral("h.eyJleHAiOjF9"), std::nullopt},
        JwtCase{"fourPieces", QStringLiteral("h.eyJleHAiOjF9.s.x"), std::nullopt},
        JwtCase{"emptyPieceDropped", QStringLiteral("h..eyJleHAiOjF9.s"), QByteArray(R"({"exp":1})")},
        JwtCase{"twoPaddingCharacters", QStringLiteral("h.eyJhIjoiYmNkZWZnaGlqa2wifQ.s"),
                QByteArray(R"({"a":"bcdefghijkl"})")},
        JwtCase{"threeMissingCharacters", QStringLiteral("h.eyJhIjoiYmNkZWZnaGlqa2wif.s"), std::nullopt},
        JwtCase{"urlAlphabet", QStringLiteral("h.-_8.s"), QByteArray("\xfb\xff", 2)},
        JwtCase{"notBase64", QStringLiteral("h.ey$J.s"), std::nullopt}),
    RowName());

TEST(AccessTokenClaimsTest, ExpiryAndAccessComeFromThePayload)
{
    EXPECT_DOUBLE_EQ(Account::tokenExpiry(tokenWithPayload(R"({"exp":1700000000.5})")), 1700000000.5);
    // Without a usable number the expiry is minus infinity, which is earlier than any time, so
    // such a token counts as expired and no caller needs a special case. The same holds for an
    // empty payload and for text that is not a token.
    EXPECT_EQ(Account::tokenExpiry(tokenWithPayload(R"({"exp":"1700000000"})")),
              -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Account::tokenExpiry(tokenWithPayload(R"({})")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Account::tokenExpiry(QStringLiteral("opaque")), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Account::accessClaim(tokenWithPayload(R"({"access":"tester"})")), Access::tester);
    // An unknown level or a claim of the wrong type gives no level; the token itself is not
    // refused for it.
    EXPECT_EQ(Account::accessClaim(tokenWithPayload(R"({"access":"Tester"})")), std::nullopt);
    EXPECT_EQ(Account::accessClaim(tokenWithPayload(R"({"access":3})")), std::nullopt);
}

// Holds a base address and the full path expected when the same relative path is added to it.
struct PathCase
{
    const char *name;
    const char *base;
    const char *path;
};

class RequestPathTest : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(RequestPathTest, AppendsUnderTheBasePath)
{
    Account account(QUrl(QString::fromLatin1(GetParam().base)), std::make_shared<MemoryCredentialStore>(),
                    FakeAccountTransport().transport());
    // Resolving a relative address the usual way would replace \"base\" when the slash after it is
    // missing. The rows with and without that slash must give the same path, and a base without
    // any path must still give a leading slash.
    EXPECT_EQ(account.request(QStringLiteral("api/auth/token"), std::nullopt).url.path(),
              QString::fromLatin1(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Bases, RequestPathTest,
    ::testing::Values(PathCase{"withPath", "https://h.example/base", "/base/api/auth/token"},
                      PathCase{"withPathAndSlash", "https://h.example/base/", "/base/api/auth/token"},
                      PathCase{"rootSlash", "https://h.example/", "/api/auth/token"},
                      PathCase{"noPath", "https://h.example", "/api/auth/token"}),
    RowName());

TEST(AccountRequestTest, CarriesLanguageAndOnlyTheGivenBearer)
{
    Account account(QUrl(QStringLiteral("https://h.example")), std::make_shared<MemoryCredentialStore>(),
                    FakeAccountTransport().transport());
    const HttpRequest plain = account.request(QStringLiteral("api/auth/get-session"), std::nullopt);
    EXPECT_TRUE(plain.header("Accept-Language").has_value());
    // Without a bearer the header is left out, not sent empty.
    EXPECT_TRUE(plain.header("Authorization").has_value() == false);
    // The session travels only in the Authorization header, so no cookie may appear.
    EXPECT_TRUE(plain.header("Cookie").has_value() == false);
    EXPECT_EQ(plain.method, "GET");
    EXPECT_EQ(plain.timeout, 20.0);
    EXPECT_EQ(account.request(QStringLiteral("x"), QStringLiteral("s3")).header("Authorization"),
              "Bearer s3");
}

// The hash is taken over the characters of the verifier, not over the bytes they encode. Its 32
// bytes become 43 characters because the padding is left off.
TEST(PkceTest, ChallengeIsTheS256OfTheVerifierText)
{
    // The worked example of the PKCE standard.
    EXPECT_EQ(Account::base64URL(Account::sha256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(PkceTest, LoginPageCarriesFreshStateChallengeAndRedirect)
{
    // Both forms of the base must lead to \"/t/login\", without a doubled slash or a lost \"t\".
    for (const char *base : {"https://h.example/t", "https://h.example/t/"}) {
        SCOPED_TRACE(base);
        Account account(QUrl(QString::fromLatin1(base)), std::make_shared<MemoryCredentialStore>(),
                        FakeAccountTransport().transport());
        const SignInAttempt a = account.beginSignIn(QStringLiteral("tovrik://auth/callback"));
        // A second attempt on the same account shows that state and verifier are made anew each
        // time and not kept in the account.
        const SignInAttempt b = account.beginSignIn(QStringLiteral("tovrik://auth/callback"));
        const QRegularExpression urlSafe(QStringLiteral("^[A-Za-z0-9_-]+$"));
        EXPECT_EQ(a.state.size(), 32);
        // 43 is the shortest verifier PKCE allows, and it is what 32 bytes give in this alphabet.
        EXPECT_EQ(a.codeVerifier.size(), 43);
        EXPECT_TRUE(urlSafe.match(a.state).hasMatch());
        EXPECT_TRUE(urlSafe.match(a.codeVerifier).hasMatch());
        EXPECT_NE(a.state, b.state);
        EXPECT_NE(a.codeVerifier, b.codeVerifier);
        EXPECT_EQ(a.redirectURI, QStringLiteral("tovrik://auth/callback"));
        EXPECT_EQ(a.url.path(), QStringLiteral("/t/login"));
        // Worked out again from the returned verifier: the server later compares the two, so the
        // page must carry the challenge of this very verifier.
        const QString challenge = Account::base64URL(Account::sha256(a.codeVerifier.toUtf8()));
        EXPECT_EQ(challenge.size(), 43);
        // The whole query is compared in encoded form, which fixes the order of its members and
        // the escapes: \":\" becomes %3A and \"/\" becomes %2F. It also shows that the verifier
        // itself is not in the address.
        EXPECT_EQ(a.url.query(QUrl::FullyEncoded),
                  QStringLiteral("state=") + a.state + QStringLiteral("&code_challenge=") + challenge +
                      QStringLiteral("&redirect_uri=tovrik%3A%2F%2Fauth%2Fcallback"));
    }
}

} // namespace
