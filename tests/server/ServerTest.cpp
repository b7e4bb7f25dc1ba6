/*
 * Drives a whole server over loopback HTTP and checks its replies: health, rewrite streams,
 * refusals, scripted faults, metrics and the request log. The fixture serves on a second thread
 * and the test thread is the client; the routes reach back into the fixture for the metrics
 * validator. Streamed replies go through parse(), JSON errors through errorCode(). The last parts
 * need no fixture: they call the fault parser and the simple engine directly, and start and stop
 * bare servers.
 */
#include "server/Server.h"
#include "RowName.h"
#include "server/Faults.h"
#include "server/MetricsRoutes.h"
#include "server/RewriteEngine.h"
#include "server/RewriteRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <thread>

namespace {

// The server in this process on a free loopback port, with the rewrite and metrics endpoints.
class RunningServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ServerOptions options;
        options.testMode = true;
        start(options);
    }
    void TearDown() override { stop(); }

    void start(ServerOptions options)
    {
        // Set here rather than by the caller, so a server started with default options also knows
        // the token that post() sends.
        options.developerToken = "dev-token";
        server = std::make_unique<Server>(options);
        registerRewriteRoutes(*server, std::make_shared<SimpleRewriteEngine>());
        // The lambda reads the member on each call, so a test can change the validator after the
        // routes are registered.
        registerMetricsRoutes(*server, [this](const QJsonDocument &batch) { return validator(batch); });
        port = server->bind();
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->run(); });
        while (!server->http().is_running()) // stopping before it runs would not stop it
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop()
    {
        // A test may stop the server itself, and TearDown() then calls this again; the empty
        // pointer makes the second call do nothing.
        if (!server)
            return;
        // The order matters: run() returns only once the server is told to stop, and the thread
        // uses the server until then, so it is destroyed only after the join.
        server->stop();
        thread.join();
        server.reset();
    }

    httplib::Result post(const std::string &path, const std::string &body, httplib::Headers headers = {},
                         bool withToken = true)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(5);
        // Headers is a multimap, so this adds a second Authorization beside one the test passed. A
        // test that brings its own must set withToken to false.
        if (withToken)
            headers.emplace("Authorization", "Bearer dev-token");
        return client.Post(path.c_str(), headers, body, "application/json");
    }

    // A body that is not JSON, or has no error code, gives an empty string, because each Qt lookup
    // falls back to an empty value. The result itself must hold a response.
    static std::string errorCode(const httplib::Result &result)
    {
        const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(result->body)).object();
        return body.value("error").toObject().value("code").toString().toStdString();
    }

    std::unique_ptr<Server> server;
    std::thread thread;
    int port = 0;
    MetricsValidator validator = acceptAnyMetricsBatch;
};

const std::string correctBody = R"({"text":"Teh letter","rewrite":{"kind":"correct"}})";

// The event names and the joined delta texts of a server-sent event body, checking on the way
// that every event names itself before its data.
struct ParsedStream
{
    std::vector<std::string> names;
    QString text;
    bool dataBeforeName = false;
};

// Goes line by line; a blank line ends an event and forgets its name. For example, "event: delta",
// then data with the text "The ", then a blank line adds "delta" to the names and "The " to the
// text.
ParsedStream parse(const std::string &body)
{
    ParsedStream parsed;
    std::string pending;
    size_t start = 0;
    while (start < body.size()) {
        const size_t end = body.find('\n', start);
        // On a last line without a newline, end is npos; the length is then larger than what is
        // left, and substr stops at the end of the body. The next line moves start there too,
        // which ends the loop.
        const std::string line = body.substr(start, end - start);
        start = end == std::string::npos ? body.size() : end + 1;
        if (line.rfind("event: ", 0) == 0) {
            pending = line.substr(7);
            parsed.names.push_back(pending);
        } else if (line.rfind("data: ", 0) == 0) {
            // No name since the last blank line means that this data came first.
            if (pending.empty())
                parsed.dataBeforeName = true;
            if (pending == "delta") {
                const QJsonObject data =
                    QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(6))).object();
                parsed.text += data.value("text").toString();
            }
        } else if (line.empty()) {
            pending.clear();
        }
    }
    return parsed;
}

TEST_F(RunningServer, HealthAnswersHeadWithoutAToken)
{
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Head("/v1/health");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST_F(RunningServer, RewriteStreamsEventsNamedBeforeTheirData)
{
    const auto result = post("/v1/rewrite", correctBody);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(result->get_header_value("Content-Type"), "text/event-stream");
    const ParsedStream stream = parse(result->body);
    EXPECT_FALSE(stream.dataBeforeName);
    // The corrected text "The letter" goes out as two pieces, "The " and "letter", hence two
    // deltas before done and two output tokens.
    EXPECT_EQ(stream.names, (std::vector<std::string>{"delta", "delta", "done"}));
    EXPECT_EQ(stream.text, "The letter");
    EXPECT_TRUE(result->body.find(R"("outputTokens":2)") != std::string::npos);
}

// One bad request and the refusal it must get. Rows about the token set withToken to false, so
// that the fixture's valid token is not sent along with theirs.
struct RefusalCase
{
    const char *name;
    std::string body;
    httplib::Headers headers;
    bool withToken;
    int status;
    std::string code;
};

using Rows::PrintTo;

class RewriteRefusal : public RunningServer, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RewriteRefusal, AnswersWithStatusAndCode)
{
    const RefusalCase &c = GetParam();
    const auto result = post("/v1/rewrite", c.body, c.headers, c.withToken);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(result->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(errorCode(result), c.code);
}

// The near misses are deliberate: the wrong token differs from the right one only in the case of
// its last letter, and the long text is one character over the limit. In the status faults,
// "status=429:RATE_LIMITED" sets both the status and the code, while "status=500" names no code,
// so errorCode() finds an empty one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteRefusal,
    ::testing::Values(
        RefusalCase{"noToken", correctBody, {}, false, 401, "unauthorized"},
        RefusalCase{
            "wrongToken", correctBody, {{"Authorization", "Bearer dev-tokeN"}}, false, 401, "unauthorized"},
        RefusalCase{"notBearer", correctBody, {{"Authorization", "dev-token"}}, false, 401, "unauthorized"},
        RefusalCase{"notJson", "text=hello", {}, true, 400, "invalid_json"},
        RefusalCase{"noText", R"({"rewrite":{"kind":"correct"}})", {}, true, 400, "invalid_request"},
        RefusalCase{"unknownKind",
                    R"({"text":"x","rewrite":{"kind":"summarise"}})",
                    {},
                    true,
                    400,
                    "invalid_request"},
        RefusalCase{"translateWithoutSecondary",
                    R"({"text":"x","rewrite":{"kind":"translate","primary":"en"}})",
                    {},
                    true,
                    400,
                    "invalid_request"},
        RefusalCase{"targetNotALanguage",
                    R"({"text":"x","rewrite":{"kind":"translateInto","target":"fr\r\nX: y"}})",
                    {},
                    true,
                    400,
                    "invalid_request"},
        RefusalCase{"unknownStyle",
                    R"({"text":"x","rewrite":{"kind":"restyle","style":"Email"}})",
                    {},
                    true,
                    400,
                    "invalid_request"},
        RefusalCase{"tooLong",
                    R"({"text":")" + std::string(maxRewriteTextLength + 1, 'a') +
                        R"(","rewrite":{"kind":"correct"}})",
                    {},
                    true,
                    413,
                    "too_long"},
        RefusalCase{"unknownFault", correctBody, {{"X-Tovrik-Fault", "explode"}}, true, 400, "invalid_fault"},
        RefusalCase{"statusFault",
                    correctBody,
                    {{"X-Tovrik-Fault", "status=429:RATE_LIMITED"}},
                    true,
                    429,
                    "RATE_LIMITED"},
        RefusalCase{
            "statusFaultWithoutCode", correctBody, {{"X-Tovrik-Fault", "status=500"}}, true, 500, ""}),
    RowName());

TEST_F(RunningServer, FaultScriptsActOutTheirFault)
{
    // Both calls send the very same request, so the different answers come from the server
    // remembering that it has already refused once.
    const auto once = [&] {
        return post("/v1/rewrite", correctBody, {{"X-Tovrik-Fault", "unauthorized-once"}});
    };
    const auto first = once();
    const auto second = once();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 401);
    EXPECT_EQ(second->status, 200);

    const auto nonJson = post("/v1/rewrite", correctBody, {{"X-Tovrik-Fault", "non-json-error"}});
    ASSERT_TRUE(nonJson);
    EXPECT_EQ(nonJson->status, 500);
    // fromJson() returns a null document when the body does not parse, so isNull() here means that
    // the error is not JSON.
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(nonJson->body)).isNull());

    const auto errorEvent = post("/v1/rewrite", correctBody, {{"X-Tovrik-Fault", "error-event=truncated"}});
    ASSERT_TRUE(errorEvent);
    // The fault strikes in mid-stream: one delta arrives, and then the error event stands where
    // more deltas and done would be.
    EXPECT_EQ(parse(errorEvent->body).names, (std::vector<std::string>{"delta", "error"}));
    EXPECT_NE(errorEvent->body.find(R"({"code":"truncated"})"), std::string::npos);

    const auto cookie = post("/v1/rewrite", correctBody, {{"X-Tovrik-Fault", "set-cookie"}});
    ASSERT_TRUE(cookie);
    EXPECT_TRUE(cookie->has_header("Set-Cookie"));
    EXPECT_EQ(parse(cookie->body).names.back(), "done");

    const auto dropped = post("/v1/rewrite", correctBody, {{"X-Tovrik-Fault", "drop"}});
    EXPECT_FALSE(dropped && dropped->status == 200 && parse(dropped->body).names.back() == "done")
        << "a dropped reply never reaches done";
}

TEST_F(RunningServer, EmptyTextIsTheModelsEmptyReply)
{
    // Two blanks count as empty text. The request is not refused: the status is 200, and the
    // stream's only event is the error.
    const auto result = post("/v1/rewrite", R"({"text":"  ","rewrite":{"kind":"correct"}})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_EQ(parse(result->body).names, std::vector<std::string>{"error"});
    EXPECT_NE(result->body.find(R"({"code":"empty"})"), std::string::npos);
}

TEST_F(RunningServer, AddedVerifierAcceptsItsTokens)
{
    server->addTokenVerifier([](const std::string &token) { return token == "access-123"; });
    // Without the fixture's token, access-123 is the only one sent, so a 200 can come only from
    // the added verifier.
    const auto result = post("/v1/rewrite", correctBody, {{"Authorization", "Bearer access-123"}}, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST_F(RunningServer, MetricsNeedABearerAndPassTheValidator)
{
    EXPECT_EQ(post("/v1/metrics", R"({"events":[]})", {}, false)->status, 401);
    EXPECT_EQ(post("/v1/metrics", R"({"events":[{"kind":"rewrite"}]})")->status, 204);
    EXPECT_EQ(post("/v1/metrics", "[1]")->status, 400);
    // Takes effect with the next request. The string it returns as the error becomes the code in
    // the 400 reply.
    validator = [](const QJsonDocument &) { return std::unexpected(std::string("invalid_event")); };
    const auto refused = post("/v1/metrics", R"({"events":[]})");
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(errorCode(refused), "invalid_event");
}

TEST_F(RunningServer, RequestLogKeepsNoToken)
{
    post("/v1/rewrite", correctBody, {{"Accept-Language", "fr"}});
    // Read straight from the server object, with no request of its own, so the one entry is the
    // post above.
    const std::vector<RequestLog::Entry> entries = server->requestLog().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, "/v1/rewrite");
    // The token may not turn up under any header name, and an Authorization header that is listed
    // must show the placeholder instead of its value.
    for (const auto &[name, value] : entries[0].headers) {
        EXPECT_EQ(value.find("dev-token"), std::string::npos);
        if (name == "Authorization") {
            EXPECT_EQ(value, "<redacted>");
        }
    }
    httplib::Client client("127.0.0.1", port);
    EXPECT_EQ(client.Get("/v1/debug/requests")->status, 401) << "the log is for a bearer only";
    const auto log = client.Get("/v1/debug/requests", {{"Authorization", "Bearer dev-token"}});
    ASSERT_TRUE(log);
    EXPECT_EQ(log->status, 200);
    EXPECT_EQ(log->body.find("dev-token"), std::string::npos);
}

TEST_F(RunningServer, RequestLogIsServedOnlyInTestMode)
{
    // SetUp() has already started a server in test mode. It has to be stopped and joined before
    // start() can assign a new server and thread to the same members.
    stop();
    start(ServerOptions{});
    httplib::Client client("127.0.0.1", port);
    const auto log = client.Get("/v1/debug/requests");
    ASSERT_TRUE(log);
    // The request carries no token, yet the answer is 404 and not the 401 that test mode gives:
    // outside test mode the path is not there at all.
    EXPECT_EQ(log->status, 404);
}

struct FaultCase
{
    const char *name;
    const char *text;
    // Empty when the text is not a fault the parser knows.
    std::optional<Fault> expected;
};

class FaultParse : public ::testing::TestWithParam<FaultCase>
{
};

TEST_P(FaultParse, ReadsTheScriptName)
{
    EXPECT_EQ(Fault::parse(GetParam().text), GetParam().expected);
}

// A missing code and an empty one are kept apart: "status=413" has none, while "status=502:" has
// an empty one. Status 200 is no fault, "4x9" is not read as 4, and names are case-sensitive, so
// "Stall" is unknown.
INSTANTIATE_TEST_SUITE_P(
    Cases, FaultParse,
    ::testing::Values(
        FaultCase{"stall", "stall", Fault{Fault::Kind::stall}},
        FaultCase{"errorEventDefault", "error-event", Fault{Fault::Kind::errorEvent, 0, "upstream"}},
        FaultCase{"errorEventCode", "error-event=empty", Fault{Fault::Kind::errorEvent, 0, "empty"}},
        FaultCase{"statusBare", "status=413", Fault{Fault::Kind::status, 413, std::nullopt}},
        FaultCase{"statusEmptyCode", "status=502:", Fault{Fault::Kind::status, 502, ""}},
        FaultCase{"status200", "status=200", std::nullopt},
        FaultCase{"statusNotNumber", "status=4x9", std::nullopt},
        FaultCase{"unknown", "Stall", std::nullopt}),
    RowName());

TEST(SimpleRewriteEngine, FixesKnownMisspellingsOnlyAsWholeWords)
{
    // "TEH" keeps its capitals as "THE", "wil" stays because the engine does not know it, and
    // "tehran" stays because "teh" is only a part of that word.
    EXPECT_EQ(SimpleRewriteEngine::correct("Teh cat wil recieve TEH adress; tehran stays."),
              "The cat wil receive THE address; tehran stays.");
    // A piece is a word with the white space after it, and leading white space is a piece of its
    // own. Joined again, the pieces give the exact text.
    EXPECT_EQ(SimpleRewriteEngine::pieces("  a b\n c"), (QStringList{"  ", "a ", "b\n ", "c"}));
    RewriteRequest restyle;
    restyle.kind = RewriteRequest::Kind::restyle;
    restyle.style = "concise";
    restyle.text = "Hello there";
    // Joined, because only the whole reply matters here and not where it is cut.
    EXPECT_EQ(SimpleRewriteEngine::replyPieces(restyle).join(""), "[concise] Hello there");
}

} // namespace

// A stop that comes right after the start, before the serving loop is up, still ends the serving:
// the thread that serves can be joined (it served forever, and the join hung, before).
TEST(ServerLife, AStopRightAfterTheStartEndsTheServing)
{
    // Which of run() and stop() gets ahead differs from round to round, so many rounds give the
    // early stop a chance to happen. Unlike the fixture, this does not wait for is_running().
    for (int round = 0; round < 20; ++round) {
        ServerOptions options;
        options.testMode = true;
        Server server(options);
        ASSERT_GT(server.bind(), 0);
        std::thread serving([&] { server.run(); });
        server.stop();
        serving.join();
    }
}
