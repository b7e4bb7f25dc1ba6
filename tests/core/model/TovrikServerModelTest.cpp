/*
 * Drives TovrikServerModel without a network: a scripted transport hands out prepared replies in
 * order and records the requests, so a test can check both what was sent and what the reply
 * became. Tables of cases cover the mapping of streams, statuses and transport errors, the request
 * body, and the failures of an account's access token. Further tests pin the size bounds, the
 * single retry after a 401 and the spacing of warm-ups, the last on a virtual clock that moves
 * only when told to. Replies have to be queued before the call that consumes them.
 */
#include "RowName.h"
#include "ScriptedTransport.h"

#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoroTask>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using Reply = ScriptedTransport::Reply;

// The timeout of 20.0 comes back in the request checks further down, for the rewrite as well as
// for the warm-up.
TovrikServerModel::Configuration tokenConfiguration(const QString &base = "https://model.example/")
{
    return {QUrl(base), TovrikServerModel::Credentials::token("dev-token"), 20.0};
}

// What one scripted reply must come to: a reply, or a failure of one kind.
struct Outcome
{
    // The helpers below each set one of these four fields, and expectOutcome() tests them in this
    // order.
    std::optional<ModelReply> reply;
    std::optional<ModelError> error;
    // A flag is enough, because the text of a decoding failure is not compared.
    bool decoding = false;
    // Read without a check once the other three are ruled out, so an Outcome has to have at least
    // one field set.
    std::optional<QNetworkReply::NetworkError> network;
};

// The numbers default to absent and not to zero, since a ModelReply tells the two apart. Their
// order is input tokens, output tokens, first byte, total: replyOf("Hello", 3, 2, 120, 900) stands
// for a done event with upstreamFirstByteMs 120 and upstreamMs 900.
Outcome replyOf(QString text, std::optional<qint64> in = {}, std::optional<qint64> out = {},
                std::optional<qint64> firstByte = {}, std::optional<qint64> total = {})
{
    Outcome outcome;
    outcome.reply = ModelReply{std::move(text), in, out, firstByte, total};
    return outcome;
}
Outcome errorOf(ModelError error)
{
    Outcome outcome;
    outcome.error = error;
    return outcome;
}
Outcome decodingFailure()
{
    Outcome outcome;
    outcome.decoding = true;
    return outcome;
}
Outcome networkFailure(QNetworkReply::NetworkError code)
{
    Outcome outcome;
    outcome.network = code;
    return outcome;
}

// A failing ASSERT returns from this helper only, so the calling test still runs the checks that
// follow the call.
void expectOutcome(const TextModelResult &result, const Outcome &expected)
{
    if (expected.reply) {
        ASSERT_TRUE(result.has_value()) << describe(result.error()).toStdString();
        EXPECT_EQ(*result, *expected.reply) << "text: " << result->text.toStdString();
        return;
    }
    ASSERT_FALSE(result.has_value()) << "unexpected reply: " << result->text.toStdString();
    if (expected.error) {
        // get_if gives null for another kind of failure, so the assertion can describe what came
        // instead of throwing.
        const ModelError *error = std::get_if<ModelError>(&result.error());
        ASSERT_NE(error, nullptr) << describe(result.error()).toStdString();
        EXPECT_EQ(*error, *expected.error) << error->errorDescription().toStdString();
    } else if (expected.decoding) {
        EXPECT_TRUE(std::holds_alternative<DecodingFailure>(result.error()))
            << describe(result.error()).toStdString();
    } else {
        const NetworkFailure *failure = std::get_if<NetworkFailure>(&result.error());
        ASSERT_NE(failure, nullptr) << describe(result.error()).toStdString();
        // Only the code is compared; the wording of a network failure is left free here.
        EXPECT_EQ(failure->code, *expected.network);
    }
}

// One scripted reply and what it must become. The reply holds the status, the body's lines, then
// an error that stops the request from being answered, then an error that breaks the body after
// its lines: "sendTimesOut" fills the third place, "bodyBreaksMidStream" the fourth.
struct ReplyCase
{
    const char *name;
    Reply reply;
    Outcome expected;
};

using Rows::PrintTo;

class ServerModelReply : public ::testing::TestWithParam<ReplyCase>
{
};

TEST_P(ServerModelReply, BecomesTheRightOutcome)
{
    // Declared before the model, so the script outlives the transport the model takes from it.
    ScriptedTransport script;
    script.replies = {GetParam().reply};
    TovrikServerModel model(tokenConfiguration(), script.transport());
    expectOutcome(QCoro::waitFor(model.rewrite(Rewrite::correct(), "text")), GetParam().expected);
    // Holds for the 401 rows too: without an account there is no fresh token to try again with.
    EXPECT_EQ(script.requests.size(), 1) << "token credentials are never retried";
}

// Two delta events that join to "Hello". Each event() gives three lines, the event's name, its
// data and an empty line, which the counts of lines read further down rely on.
const QList<QByteArray> helLo = event("delta", R"({"text":"Hel"})") + event("delta", R"({"text":"lo"})");

// Only a done event with data completes a reply. A body that ends earlier, or a done without a
// data line, is upstream(), while a data line that is present but cannot be read, even an empty
// one, is a decoding failure. For error statuses a known code beats the status, so "too_long" on a
// 500 is tooLong(). An unknown code is kept: 401 with "expired" is http(401, "expired"), and the
// empty code on a 502 stays an empty string. A code that is not text counts as absent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerModelReply,
    ::testing::Values(
        ReplyCase{"deltasThenDone", {200, helLo + event("done", "{}")}, replyOf("Hello")},
        ReplyCase{
            "doneCarriesTheNumbers",
            {200, helLo + event("done", R"({"inputTokens":3,"outputTokens":2,"upstreamFirstByteMs":120,)"
                                        R"("upstreamMs":900})")},
            replyOf("Hello", 3, 2, 120, 900)},
        ReplyCase{"nullNumberIsAbsent", {200, event("done", R"({"inputTokens":null})")}, replyOf("")},
        ReplyCase{"doneBeforeAnyDelta", {200, event("done", "{}")}, replyOf("")},
        ReplyCase{"withoutEmptyLines",
                  {200, {"event: delta", R"(data: {"text":"a"})", "event: done", "data: {}"}},
                  replyOf("a")},
        ReplyCase{"deltaTextKeptUnchanged",
                  {200, event("delta", R"({"text":"  x\n"})") + event("done", "{}")},
                  replyOf("  x\n")},
        ReplyCase{"unnamedEventsIgnored",
                  {200, QList<QByteArray>{R"(data: {"text":"no"})", ""} + event("done", "{}")},
                  replyOf("")},
        ReplyCase{"errorAfterDoneIsNotRead",
                  {200, event("done", "{}") + event("error", R"({"code":"truncated"})")},
                  replyOf("")},
        ReplyCase{"doneWithoutData",
                  {200, event("delta", R"({"text":"x"})") + QList<QByteArray>{"event: done", ""}},
                  errorOf(ModelError::upstream())},
        ReplyCase{
            "endsAfterDelta", {200, event("delta", R"({"text":"x"})")}, errorOf(ModelError::upstream())},
        ReplyCase{"emptyBody", {200, {}}, errorOf(ModelError::upstream())},
        ReplyCase{"errorTruncated",
                  {200, event("error", R"({"code":"truncated"})")},
                  errorOf(ModelError::truncated())},
        ReplyCase{
            "errorEmpty", {200, event("error", R"({"code":"empty"})")}, errorOf(ModelError::emptyReply())},
        ReplyCase{"errorOther",
                  {200, helLo + event("error", R"({"code":"overloaded"})")},
                  errorOf(ModelError::upstream())},
        ReplyCase{"errorWithoutCode", {200, event("error", "{}")}, decodingFailure()},
        ReplyCase{"emptyDoneData", {200, event("done", "")}, decodingFailure()},
        ReplyCase{"deltaWithoutText", {200, event("delta", R"({"txt":"x"})")}, decodingFailure()},
        ReplyCase{"deltaNotJson", {200, event("delta", "Hel")}, decodingFailure()},
        ReplyCase{"doneNumberNotWhole", {200, event("done", R"({"upstreamMs":1.5})")}, decodingFailure()},
        ReplyCase{"doneNotAnObject", {200, event("done", "[]")}, decodingFailure()},
        ReplyCase{"bodyBreaksMidStream",
                  {200, helLo, std::nullopt, NetworkError{NetworkError::Kind::connectionLost, {}}},
                  networkFailure(QNetworkReply::RemoteHostClosedError)},
        ReplyCase{"sendTimesOut",
                  {0, {}, NetworkError{NetworkError::Kind::timedOut, {}}},
                  networkFailure(QNetworkReply::TimeoutError)},
        ReplyCase{"offline",
                  {0, {}, NetworkError{NetworkError::Kind::offline, {}}},
                  networkFailure(QNetworkReply::ConnectionRefusedError)},
        ReplyCase{"unauthorizedCode",
                  {401, {R"({"error":{"code":"unauthorized"}})"}},
                  errorOf(ModelError::refused())},
        ReplyCase{"bare401", {401, {}}, errorOf(ModelError::refused())},
        ReplyCase{"401OtherCode",
                  {401, {R"({"error":{"code":"expired"}})"}},
                  errorOf(ModelError::http(401, QString("expired")))},
        ReplyCase{"nonJson413", {413, {"<html>too big</html>"}}, errorOf(ModelError::tooLong())},
        ReplyCase{"rateLimitedCode",
                  {429, {R"({"error":{"code":"RATE_LIMITED"}})"}},
                  errorOf(ModelError::rateLimited())},
        ReplyCase{"bare429", {429, {"{}"}}, errorOf(ModelError::rateLimited())},
        ReplyCase{
            "nonJson500", {500, {"Internal", " Server Error"}}, errorOf(ModelError::http(500, std::nullopt))},
        ReplyCase{
            "tooLongCodeOn500", {500, {R"({"error":{"code":"too_long"}})"}}, errorOf(ModelError::tooLong())},
        ReplyCase{"bodyOnSeveralLines",
                  {500, {R"({"error":)", R"({"code":"upstream"}})"}},
                  errorOf(ModelError::upstream())},
        ReplyCase{
            "emptyCode", {502, {R"({"error":{"code":""}})"}}, errorOf(ModelError::http(502, QString("")))},
        ReplyCase{
            "codeNotText", {500, {R"({"error":{"code":5}})"}}, errorOf(ModelError::http(500, std::nullopt))},
        ReplyCase{"notHttp", {0, {}}, errorOf(ModelError::http(0, std::nullopt))}),
    RowName());

TEST(ServerModel, StopsReadingAtDone)
{
    ScriptedTransport script;
    // Six lines are scripted, three for done and three for the late delta, so a count of three
    // shows that reading ended with the first event.
    script.replies = {{200, event("done", "{}") + event("delta", R"({"text":"late"})")}};
    TovrikServerModel model(tokenConfiguration(), script.transport());
    ASSERT_TRUE(QCoro::waitFor(model.rewrite(Rewrite::correct(), "x")).has_value());
    EXPECT_EQ(script.linesRead, 3) << "nothing after the empty line that completes the done event is read";
    EXPECT_EQ(script.replyBodiesDropped, 1) << "the rest of the transfer is dropped";
}

// The bound is on the joined text, not on a single event: each piece is well within it. A QString
// character takes two bytes, so 512 Ki characters make 1 MiB; eight pieces come to exactly that
// and the ninth goes past it. The done event at the end would otherwise turn the text into a
// normal reply.
TEST(ServerModel, ReplyTextIsBounded)
{
    const QByteArray piece(64 * 1024, 'a');
    QList<QByteArray> lines;
    for (int i = 0; i < 9; ++i) // 9 x 64 Ki characters: past the 512 Ki (1 MiB) bound
        lines += event("delta", R"({"text":")" + piece + R"("})");
    ScriptedTransport script;
    script.replies = {{200, lines + event("done", "{}")}};
    TovrikServerModel model(tokenConfiguration(), script.transport());
    const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x"));
    ASSERT_FALSE(result.has_value());
    const NetworkFailure *failure = std::get_if<NetworkFailure>(&result.error());
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->code, QNetworkReply::ProtocolFailure);
    // The code alone could stand for other protocol failures, so the text is checked as well.
    EXPECT_TRUE(failure->description.contains("too large"));
}

TEST(ServerModel, ErrorBodyIsBounded)
{
    ScriptedTransport script;
    // 17 lines of 64 KiB are 1088 KiB, just past 1 MiB. Within the bound, a 500 with an unreadable
    // body would have been http(500) without a code; here the size decides before the status does.
    script.replies = {{500, QList<QByteArray>(17, QByteArray(64 * 1024, ' '))}};
    TovrikServerModel model(tokenConfiguration(), script.transport());
    const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x"));
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<NetworkFailure>(result.error()));
    EXPECT_EQ(std::get<NetworkFailure>(result.error()).code, QNetworkReply::ProtocolFailure);
}

TEST(ServerModel, RequestCarriesHeadersInOrderAndTheBody)
{
    ScriptedTransport script;
    script.replies = {{200, event("done", "{}")}};
    // The base has no slash at its end. Plain URL resolution would then replace "api" with the new
    // path, so the expected URL shows that the model keeps the whole base path.
    TovrikServerModel model(tokenConfiguration("https://model.example/api"), script.transport(),
                            Clock::system(), [] {
                                return QStringList{"en-GB", "fr-FR", "de"};
                            });
    ASSERT_TRUE(QCoro::waitFor(model.rewrite(Rewrite::translateInto(Language::french()), "Bonjour \"x\"")));
    ASSERT_EQ(script.requests.size(), 1);
    const HttpRequest &request = script.requests.first();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, QUrl("https://model.example/api/v1/rewrite"));
    EXPECT_EQ(request.timeout, 20.0);
    // The full list is compared, so a header added to the request fails this test as well as a
    // missing one. The languages lose a tenth of weight per place, and the first carries no weight
    // of its own.
    const HttpHeaders expected{{"Content-Type", "application/json"},
                               {"Accept", "text/event-stream"},
                               {"Accept-Language", "en-GB, fr-FR;q=0.9, de;q=0.8"},
                               {"Authorization", "Bearer dev-token"}};
    EXPECT_EQ(request.headers, expected);
    // The body is parsed and not compared as bytes, so the quotes in the text are checked by what
    // a reader of the JSON gets back.
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // QJsonObject gives its keys in sorted order, so this list is alphabetical whatever order the
    // model writes them in.
    EXPECT_EQ(body.keys(), (QStringList{"rewrite", "text"}));
    EXPECT_EQ(body.value("text").toString(), "Bonjour \"x\"");
    EXPECT_EQ(body.value("rewrite").toObject(), (QJsonObject{{"kind", "translateInto"}, {"target", "fr"}}));
}

// A rewrite and the exact JSON object it is sent as.
struct BodyCase
{
    const char *name;
    Rewrite rewrite;
    QJsonObject expected;
};

class ServerModelBody : public ::testing::TestWithParam<BodyCase>
{
};

TEST_P(ServerModelBody, WritesOnlyTheKeysOfTheKind)
{
    // body() is called on the class, with no model or transport, and yields the object that the
    // request holds under "rewrite". Comparing whole objects catches a key that belongs to another
    // kind.
    EXPECT_EQ(TovrikServerModel::body(GetParam().rewrite), GetParam().expected);
}

// A pair of languages is sent as "primary" and "secondary", a single one as "target". Regional
// tags keep their region, as in "en-GB", while French is plain "fr".
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerModelBody,
    ::testing::Values(BodyCase{"correct", Rewrite::correct(), {{"kind", "correct"}}},
                      BodyCase{"translate",
                               Rewrite::translate(Language::englishGB(), Language::french()),
                               {{"kind", "translate"}, {"primary", "en-GB"}, {"secondary", "fr"}}},
                      BodyCase{"translateInto",
                               Rewrite::translateInto(Language::englishUS()),
                               {{"kind", "translateInto"}, {"target", "en-US"}}},
                      BodyCase{"restyle",
                               Rewrite::restyle(Rewrite::Style::email),
                               {{"kind", "restyle"}, {"style", "email"}}}),
    RowName());

// The account path: access tokens, the one retry after a 401, and the account's failures.
class ServerModelAccount : public ::testing::Test
{
protected:
    // Takes its transport from the fixture's script, so the requests can be read there afterwards.
    // The configuration leaves out the timeout, which then has its default.
    TovrikServerModel makeModel()
    {
        return TovrikServerModel(
            {QUrl("https://model.example/"), TovrikServerModel::Credentials::account(account)},
            script.transport());
    }
    // The header is unwrapped without a check, so this is only for requests that are known to
    // carry a token.
    QByteArray authorization(int request) const
    {
        return *script.requests.at(request).header("Authorization");
    }

    // Shared with the model's credentials, so a test can set the tokens before the call and read
    // the counters after it.
    std::shared_ptr<FakeAccount> account = std::make_shared<FakeAccount>();
    ScriptedTransport script;
};

TEST_F(ServerModelAccount, RetriesOnceWithAFreshTokenAfter401)
{
    account->tokens = {"stale", "fresh"};
    // The code in the 401 would map to waitlisted() if it were read. The call has to succeed with
    // the second reply instead.
    script.replies = {{401, {R"({"error":{"code":"waitlisted"}})"}}, {200, helLo + event("done", "{}")}};
    TovrikServerModel model = makeModel();
    const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x"));
    ASSERT_TRUE(result.has_value()) << describe(result.error()).toStdString();
    EXPECT_EQ(result->text, "Hello");
    ASSERT_EQ(script.requests.size(), 2);
    EXPECT_EQ(authorization(0), "Bearer stale");
    EXPECT_EQ(authorization(1), "Bearer fresh");
    EXPECT_EQ(account->forgets, 1);
    // Three events of three lines each make nine; the single line of the 401 would make ten.
    EXPECT_EQ(script.linesRead, 9) << "the 401 reply is dropped unread, its code never mapped";
    // Works on a copy of the first request: with the new token put in, it must equal the second
    // one in headers and body.
    HttpRequest first = script.requests.at(0);
    first.setHeader("Authorization", "Bearer fresh");
    EXPECT_EQ(first.headers, script.requests.at(1).headers) << "only the token changes";
    EXPECT_EQ(first.body, script.requests.at(1).body);
}

TEST_F(ServerModelAccount, TwoRefusalsSignOutAndEmptyTheCache)
{
    account->tokens = {"one", "two"};
    // The second 401 ends the call: no third request follows, and the token of the retry is
    // forgotten like the first. The result is signedOut() where a fixed token would give
    // refused().
    script.replies = {{401, {}}, {401, {}}};
    TovrikServerModel model = makeModel();
    const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), TextModelFailure(ModelError::signedOut()));
    EXPECT_EQ(script.requests.size(), 2);
    EXPECT_EQ(account->forgets, 2);
    EXPECT_TRUE(account->cached.isEmpty());
}

TEST_F(ServerModelAccount, OtherStatusesAreReadAsWithAToken)
{
    account->tokens = {"t"};
    script.replies = {{429, {}}};
    TovrikServerModel model = makeModel();
    const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x"));
    EXPECT_EQ(result.error(), TextModelFailure(ModelError::rateLimited()));
    // A 429 says nothing against the token, so it stays cached and no retry is made.
    EXPECT_EQ(account->forgets, 0);
}

// An error from fetching the access token, and the failure the rewrite passes on for it.
struct AccountFailureCase
{
    const char *name;
    AccessTokenError error;
    TextModelFailure expected;
};

class ServerModelAccountFailure : public ::testing::TestWithParam<AccountFailureCase>
{
};

TEST_P(ServerModelAccountFailure, EndsTheCallBeforeAnyRequest)
{
    auto account = std::make_shared<FakeAccount>();
    // The account fails before it gives a token, so the script needs no replies; the request list
    // must stay empty.
    account->failure = GetParam().error;
    ScriptedTransport script;
    TovrikServerModel model(
        {QUrl("https://model.example/"), TovrikServerModel::Credentials::account(account)},
        script.transport());
    const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GetParam().expected) << describe(result.error()).toStdString();
    EXPECT_TRUE(script.requests.isEmpty());
}

// An HTTP error from the account goes through the same mapping as the server's replies: a 403 with
// "waitlisted" is waitlisted(), a bare 503 stays http(503). In the network row the error has no
// text of its own, so the expected sentence comes from its kind.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerModelAccountFailure,
    ::testing::Values(AccountFailureCase{"signedOut", AccessTokenError::signedOut(), ModelError::signedOut()},
                      AccountFailureCase{"httpWithCode", AccessTokenError::http(403, QString("waitlisted")),
                                         ModelError::waitlisted()},
                      AccountFailureCase{"httpBare", AccessTokenError::http(503, std::nullopt),
                                         ModelError::http(503, std::nullopt)},
                      AccountFailureCase{
                          "network",
                          AccessTokenError::networkFailure(NetworkError{NetworkError::Kind::timedOut, {}}),
                          NetworkFailure{QNetworkReply::TimeoutError, "The request timed out."}},
                      AccountFailureCase{"store", AccessTokenError::other("The secret store is locked."),
                                         ServiceFailure{"The secret store is locked."}}),
    RowName());

// The warm-up: one health request at most every 30 s, a window that rewrites share.
class ServerModelWarmUp : public ::testing::Test
{
protected:
    // Enough empty 200 replies for the health requests of a test. A test that also rewrites has to
    // put that reply first or set its own list.
    void SetUp() override { script.replies = QList<Reply>(8, Reply{200, {}}); }

    // Counts by path, so rewrites recorded in the same script are left out.
    int healthRequests() const
    {
        return int(std::count_if(script.requests.begin(), script.requests.end(),
                                 [](const HttpRequest &r) { return r.url.path() == "/v1/health"; }));
    }

    // Starts at 100.0, the value lastRequest() is compared with below.
    VirtualScheduler time{100.0};
    ScriptedTransport script;
};

TEST_F(ServerModelWarmUp, SendsABareHealthRequest)
{
    TovrikServerModel model(tokenConfiguration(), script.transport(), time, [] { return QStringList{"fr"}; });
    model.warm();
    // Checked straight after warm(), which returns nothing to wait for: the scripted transport has
    // the request by then.
    ASSERT_EQ(script.requests.size(), 1);
    const HttpRequest &request = script.requests.first();
    EXPECT_EQ(request.method, "HEAD");
    EXPECT_EQ(request.url, QUrl("https://model.example/v1/health"));
    // The exact list again: a health request carries the languages but no token, although the
    // credentials hold one.
    EXPECT_EQ(request.headers, (HttpHeaders{{"Accept-Language", "fr"}}));
    EXPECT_EQ(request.timeout, 20.0);
}

// The clock runs 100, 110, 130, 170, 180, 200. The warm-ups at 100, 130 and 200 are sent. The one
// at 110 comes 10 s after a warm-up and the one at 180 comes 10 s after the rewrite at 170, so
// both are held back. A gap of exactly 30 s is enough.
TEST_F(ServerModelWarmUp, OncePerThirtySecondsSharedWithRewrites)
{
    auto account = std::make_shared<FakeAccount>();
    account->tokens = {"t"};
    TovrikServerModel model(
        {QUrl("https://model.example/"), TovrikServerModel::Credentials::account(account)},
        script.transport(), time);
    model.warm();
    time.advance(10);
    model.warm();
    EXPECT_EQ(healthRequests(), 1);
    EXPECT_EQ(account->prefetches, 1);

    time.advance(20); // exactly 30 s after the first warm-up
    model.warm();
    EXPECT_EQ(healthRequests(), 2);

    time.advance(40);
    // The rewrite takes the next reply in the list, and the empty ones left there would end it as
    // upstream(), so its own reply goes to the front.
    script.replies.prepend(Reply{200, event("done", "{}")});
    ASSERT_TRUE(QCoro::waitFor(model.rewrite(Rewrite::correct(), "x")).has_value());
    time.advance(10);
    model.warm();
    EXPECT_EQ(healthRequests(), 2) << "a rewrite 10 s ago holds the warm-up back";
    EXPECT_EQ(account->prefetches, 2) << "and the token prefetch with it";
    time.advance(20);
    model.warm();
    EXPECT_EQ(healthRequests(), 3);
}

TEST_F(ServerModelWarmUp, FailingRewriteStillHoldsWarmUpsBack)
{
    script.replies = {Reply{0, {}, NetworkError{NetworkError::Kind::offline, {}}}, Reply{200, {}}};
    TovrikServerModel model(tokenConfiguration(), script.transport(), time);
    EXPECT_FALSE(QCoro::waitFor(model.rewrite(Rewrite::correct(), "x")).has_value());
    // The time is noted although the rewrite failed, so being offline does not open the window
    // sooner.
    EXPECT_EQ(model.lastRequest(), 100.0);
    // At 129.9 the gap is a tenth of a second short of the 30 s at which a warm-up is allowed.
    time.advance(29.9);
    EXPECT_FALSE(model.shouldWarm(time.uptime()));
    EXPECT_EQ(model.lastRequest(), 100.0) << "a refused warm-up changes nothing";
}

} // namespace
