// The client against the real stand-in server over loopback.
#include "../net/ServerProcess.h"
#include "RowName.h"
#include "ScriptedTransport.h"

#include <QCoroTask>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ServerModelAgainstServer : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(server.started()) << "tovrik-server did not start"; }

    TovrikServerModel::Configuration configuration(double timeout = 5.0) const
    {
        return {server.url(), TovrikServerModel::Credentials::token(server.token()), timeout};
    }

    // The model's own transport over a session whose every request carries `fault`.
    TovrikServerModel::Transport faulty(const QByteArray &fault)
    {
        // The fault is captured by value because the transport runs after this call has returned.
        // The session is reached through the fixture, which therefore has to outlive the model.
        // The request is a copy, so the extra header stays out of the caller's request.
        return [this, fault](HttpRequest request, CancelToken cancel) {
            request.headers.append({"X-Tovrik-Fault", fault});
            return TovrikServerModel::sessionTransport(&session)(std::move(request), std::move(cancel));
        };
    }

    // Runs the event loop until the call has ended, so a test can read the result on its next
    // line.
    TextModelResult rewrite(TovrikServerModel &model, const Rewrite &rewrite = Rewrite::correct(),
                            const QString &text = "Teh parcel wil recieve")
    {
        return QCoro::waitFor(model.rewrite(rewrite, text));
    }

    // Null means either a reply or a failure of another kind, so callers that need to tell them
    // apart look at the result again. The pointer leads into the result, which must stay alive
    // while it is used.
    static const ModelError *modelError(const TextModelResult &result)
    {
        return result ? nullptr : std::get_if<ModelError>(&result.error());
    }

    ServerProcess server;
    // Declared after the server and so destroyed before it: the session is gone by the time the
    // server goes down.
    HttpSession session{[] { return QStringList{"fr-CH", "de"}; }};
};

TEST_F(ServerModelAgainstServer, StreamsTheCorrectedText)
{
    TovrikServerModel model(configuration(), TovrikServerModel::sessionTransport(&session));
    const TextModelResult result = rewrite(model);
    ASSERT_TRUE(result.has_value()) << describe(result.error()).toStdString();
    // The server corrects "Teh" and "recieve" but leaves "wil" as it is, so this text shows that
    // the reply came from the server's own rules. Its four words match the four output tokens.
    EXPECT_EQ(result->text, "The parcel wil receive");
    EXPECT_EQ(result->outputTokens, 4);
    EXPECT_TRUE(result->modelMs.has_value());
}

TEST_F(ServerModelAgainstServer, TranslationIsTaggedNotFaked)
{
    TovrikServerModel model(configuration(), TovrikServerModel::sessionTransport(&session));
    const TextModelResult result = rewrite(model, Rewrite::translateInto(Language::french()), "Good morning");
    ASSERT_TRUE(result.has_value()) << describe(result.error()).toStdString();
    // The server puts the target's tag before the unchanged text, which shows that the target
    // language reached it.
    EXPECT_EQ(result->text, "[fr] Good morning");
}

TEST_F(ServerModelAgainstServer, WrongTokenIsRefused)
{
    TovrikServerModel model({server.url(), TovrikServerModel::Credentials::token("not-the-token"), 5.0},
                            TovrikServerModel::sessionTransport(&session));
    const TextModelResult result = rewrite(model);
    const ModelError *error = modelError(result);
    ASSERT_NE(error, nullptr);
    // With a fixed token there is no account to sign out of, so a 401 ends as refused() and not as
    // signedOut().
    EXPECT_EQ(*error, ModelError::refused());
}

// One row of the fault table: the value sent in the fault header and the ModelError the call has
// to end with.
struct FaultCase
{
    const char *name;
    const char *fault;
    ModelError expected;
};

using Rows::PrintTo;

class ServerModelFault : public ServerModelAgainstServer, public ::testing::WithParamInterface<FaultCase>
{
};

TEST_P(ServerModelFault, MapsToTheModelError)
{
    TovrikServerModel model(configuration(), faulty(GetParam().fault));
    const TextModelResult result = rewrite(model);
    const ModelError *error = modelError(result);
    // The message looks at the result first, because modelError() is null for a reply as well, and
    // a reply has no error to describe.
    ASSERT_NE(error, nullptr) << (result ? "a reply" : describe(result.error()).toStdString());
    EXPECT_EQ(*error, GetParam().expected) << error->errorDescription().toStdString();
}

// A code the model knows decides the error, as "waitlisted" does on a 403. A code it does not know
// is kept beside the status, so "status=500:boom" becomes http(500, "boom"). Without a readable
// code the status decides alone: 413 is too long, 429 is rate limited, and 500 stays a plain http
// error.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerModelFault,
    ::testing::Values(FaultCase{"errorEvent", "error-event", ModelError::upstream()},
                      FaultCase{"errorEventTruncated", "error-event=truncated", ModelError::truncated()},
                      FaultCase{"nonJsonError", "non-json-error", ModelError::http(500, std::nullopt)},
                      FaultCase{"bare413", "status=413", ModelError::tooLong()},
                      FaultCase{"bare429", "status=429", ModelError::rateLimited()},
                      FaultCase{"waitlistedCode", "status=403:waitlisted", ModelError::waitlisted()},
                      FaultCase{"otherCode", "status=500:boom", ModelError::http(500, QString("boom"))},
                      FaultCase{"tokenRefusedOnce", "unauthorized-once", ModelError::refused()}),
    RowName());

TEST_F(ServerModelAgainstServer, StallTimesOutAndDropFails)
{
    // The short timeout keeps the wait for the stalled reply brief; the other tests keep the
    // default of 5.0.
    TovrikServerModel stalled(configuration(0.3), faulty("stall"));
    const TextModelResult timedOut = rewrite(stalled);
    ASSERT_FALSE(timedOut.has_value());
    ASSERT_TRUE(std::holds_alternative<NetworkFailure>(timedOut.error()))
        << describe(timedOut.error()).toStdString();
    EXPECT_EQ(std::get<NetworkFailure>(timedOut.error()).code, QNetworkReply::TimeoutError);

    // The connection closes after the first piece. When the client reads that piece and the
    // closing together, Qt 6.4 takes the closing for the end of a whole reply (as for a body
    // without a length), and the stream then only lacks its "done"; otherwise Qt reports the lost
    // connection. Either way the call fails, and never with the piece as its reply.
    TovrikServerModel dropped(configuration(), faulty("drop"));
    const TextModelResult lost = rewrite(dropped);
    ASSERT_FALSE(lost.has_value());
    if (const ModelError *error = modelError(lost)) {
        EXPECT_EQ(*error, ModelError::upstream()) << error->errorDescription().toStdString();
        // A ModelError is one of the two accepted endings, so the network checks below are left to
        // the other one.
        return;
    }
    ASSERT_TRUE(std::holds_alternative<NetworkFailure>(lost.error())) << describe(lost.error()).toStdString();
    EXPECT_EQ(std::get<NetworkFailure>(lost.error()).code, QNetworkReply::RemoteHostClosedError);
}

TEST_F(ServerModelAgainstServer, CancellingAbortsTheRequest)
{
    TovrikServerModel model(configuration(), faulty("stall"));
    CancelToken cancel;
    // The timer fires inside the event loop that waitFor runs. The lambda holds a copy of the
    // token, and cancelling the copy stops the call that was given the original, since copies
    // share their state.
    QTimer::singleShot(50, [cancel] { cancel.cancel(); });
    const TextModelResult result = QCoro::waitFor(model.rewrite(Rewrite::correct(), "x", cancel));
    ASSERT_FALSE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<NetworkFailure>(result.error()));
    EXPECT_TRUE(std::get<NetworkFailure>(result.error()).isCancellation());
}

TEST_F(ServerModelAgainstServer, AccountRetryAfter401CarriesTheFreshToken)
{
    auto account = std::make_shared<FakeAccount>();
    // The server refuses the first token with a 401, the model has the account forget it, and the
    // retry carries the server's real token. Hence one forget and a successful reply.
    account->tokens = {"stale-access-token", server.token()};
    TovrikServerModel model({server.url(), TovrikServerModel::Credentials::account(account), 5.0},
                            TovrikServerModel::sessionTransport(&session));
    const TextModelResult result = rewrite(model);
    ASSERT_TRUE(result.has_value()) << describe(result.error()).toStdString();
    EXPECT_EQ(account->forgets, 1);
}

TEST_F(ServerModelAgainstServer, WarmUpAndRewriteNeverSendCookiesBack)
{
    // Each request of this model asks for a cookie, so the second rewrite would have one to send
    // back if the session kept it.
    TovrikServerModel model(configuration(), faulty("set-cookie"), Clock::system(), [] {
        return QStringList{"fr-CH", "de"};
    });
    model.warm();
    ASSERT_TRUE(rewrite(model).has_value());
    ASSERT_TRUE(rewrite(model).has_value());

    QMap<QString, int> requestsByPath;
    for (const QJsonValue &request : server.requests()) {
        const QString path = request.toObject().value("path").toString();
        ++requestsByPath[path];
        EXPECT_TRUE(ServerProcess::headerValues(request, "Cookie").isEmpty());
        // This path is not one the model calls, so it is held to the cookie rule above but not to
        // the header checks below.
        if (path == "/v1/debug/requests")
            continue;
        EXPECT_EQ(ServerProcess::headerValues(request, "Accept-Language"), QStringList{"fr-CH, de;q=0.9"});
        EXPECT_EQ(ServerProcess::headerValues(request, "Authorization").size(), path == "/v1/rewrite" ? 1 : 0)
            << "only the rewrite carries a token";
    }
    // The one warm() gives one health request, and the rewrites after it add none of their own.
    EXPECT_EQ(requestsByPath.value("/v1/health"), 1);
    EXPECT_EQ(requestsByPath.value("/v1/rewrite"), 2);
}

} // namespace
