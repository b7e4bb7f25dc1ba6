// tovrik-server against clients that do not play by the rules: what they send is refused by the
// gate before any handler or credential check, and what they hold back costs no worker.
#include "RowName.h"
#include "server/LogText.h"
#include "server/MetricsRoutes.h"
#include "server/RewriteEngine.h"
#include "server/RewriteRoutes.h"
#include "server/Server.h"
#include "server/http/RequestHead.h"

#include "RawConnection.h"
#include "ServerThread.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

class HostileClient : public ServerThread
{
protected:
    void start(ServerOptions options)
    {
        options.developerToken = "dev-token";
        ServerThread::start(options, [](Server &server) {
            registerRewriteRoutes(server, std::make_shared<SimpleRewriteEngine>());
            registerMetricsRoutes(server);
        });
    }

    static ServerOptions tight()
    {
        ServerOptions options;
        options.testMode = true;
        options.limits.maxHeadBytes = 4096;
        options.limits.maxHeaderCount = 20;
        options.limits.maxBodyBytes = 64 * 1024;
        options.limits.requestTimeout = 400ms;
        options.limits.idleTimeout = 400ms;
        options.limits.workers = 2;
        return options;
    }

    // The status of the reply to `request`, sent whole on a new connection.
    int statusFor(const std::string &request)
    {
        RawConnection connection(port);
        connection.send(request);
        return RawConnection::statusOf(connection.receive(5s, "\r\n\r\n"));
    }

    bool healthy()
    {
        RawConnection probe(port);
        probe.send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
        return RawConnection::statusOf(probe.receive(2s, "\r\n\r\n")) == 200;
    }
};

struct RefusalCase
{
    const char *name;
    std::string request;
    int status;
};

using Rows::PrintTo;

std::string manyHeaders(int count)
{
    std::string headers;
    for (int i = 0; i < count; ++i)
        headers += "X-Filler-" + std::to_string(i) + ": x\r\n";
    return headers;
}

class GateRefusal : public HostileClient, public ::testing::WithParamInterface<RefusalCase>
{
};

// Every case goes without a token and sends only the head: the refusal comes before the body
// is read and before anyone asks who the client is.
TEST_P(GateRefusal, RefusesBeforeReadingTheBody)
{
    start(tight());
    RawConnection connection(port);
    ASSERT_TRUE(connection.send(GetParam().request));
    const std::string reply = connection.receive(5s, "}}");
    EXPECT_EQ(RawConnection::statusOf(reply), GetParam().status) << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos);
    EXPECT_TRUE(healthy());
    for (const RequestLog::Entry &entry : server->requestLog().entries())
        EXPECT_EQ(entry.path, "/v1/health") << "no refused request reached a handler";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GateRefusal,
    ::testing::Values(
        RefusalCase{"chunked", "POST /v1/rewrite HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
                    411},
        RefusalCase{"chunkedWithLength",
                    "POST /v1/metrics HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n",
                    411},
        RefusalCase{"overLimit", "POST /v1/rewrite HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n",
                    413},
        RefusalCase{"hugeLength", "POST /v1/rewrite HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
                    400},
        RefusalCase{"twoLengths",
                    "POST /v1/rewrite HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
        RefusalCase{"tooManyHeaders", "GET /v1/health HTTP/1.1\r\n" + manyHeaders(21) + "\r\n", 431},
        RefusalCase{"headTooLarge",
                    "GET /v1/health HTTP/1.1\r\nX-Big: " + std::string(5000, 'a') + "\r\n\r\n", 431},
        RefusalCase{"headNeverEnds", "GET /v1/health HTTP/1.1\r\nX-Big: " + std::string(5000, 'a'), 431},
        RefusalCase{"foldedHeader", "GET /v1/health HTTP/1.1\r\nX-A: 1\r\n folded\r\n\r\n", 400},
        RefusalCase{"badRequestLine", "GET\r\n\r\n", 400}),
    RowName());

TEST_F(HostileClient, AllowedBodiesStillArriveWhole)
{
    start(tight());
    const std::string body = R"({"events":[]})";
    EXPECT_EQ(statusFor("POST /v1/metrics HTTP/1.1\r\nAuthorization: Bearer dev-token\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body),
              204);
    // A client that waits for "100 Continue" gets it, then its request is served.
    RawConnection waiting(port);
    waiting.send("POST /v1/metrics HTTP/1.1\r\nAuthorization: Bearer dev-token\r\nExpect: 100-continue\r\n"
                 "Content-Length: " +
                 std::to_string(body.size()) + "\r\n\r\n");
    EXPECT_EQ(RawConnection::statusOf(waiting.receive(5s, "\r\n\r\n")), 100);
    waiting.send(body);
    EXPECT_EQ(RawConnection::statusOf(waiting.receive(5s, "\r\n\r\n")), 204);
    // Two requests in one write are both answered, in order.
    RawConnection pipelined(port);
    pipelined.send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\nGET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::string replies = pipelined.receive(5s, "no such endpoint");
    EXPECT_EQ(RawConnection::statusOf(replies), 200);
    EXPECT_NE(replies.find("HTTP/1.1 404"), std::string::npos) << replies;
}

TEST_F(HostileClient, SlowAndIdleClientsAreCutOffWithoutHoldingAWorker)
{
    start(tight()); // two workers
    std::vector<RawConnection> idle, slow;
    for (int i = 0; i < 30; ++i) {
        idle.emplace_back(port);
        slow.emplace_back(port);
        slow.back().send("GET /v1/health HTTP/1.1\r\nHost: x\r\n");
    }
    EXPECT_TRUE(healthy()) << "thirty idle and thirty slow clients leave the two workers free";
    // A head that does not arrive in time is answered 408; an idle connection is just closed.
    EXPECT_EQ(RawConnection::statusOf(slow.front().receive(5s, "\r\n\r\n")), 408);
    idle.front().receive(5s);
    EXPECT_TRUE(idle.front().closedByServer);
}

std::string stallRequest()
{
    const std::string body = R"({"text":"Teh cat","rewrite":{"kind":"correct"}})";
    return "POST /v1/rewrite HTTP/1.1\r\nAuthorization: Bearer dev-token\r\nX-Tovrik-Fault: stall\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// At the cap the connection idle longest makes room; only when every connection is busy is a new
// one turned away.
TEST_F(HostileClient, ConnectionsOverTheCapAreTurnedAway)
{
    ServerOptions options = tight();
    options.limits.maxConnections = 5;
    options.limits.idleTimeout = 10s;
    options.stallSeconds = 600;
    start(options);
    std::vector<RawConnection> held;
    for (int i = 0; i < 5; ++i) {
        held.emplace_back(port);
        while (server->http().openConnections() < std::size_t(i + 1))
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(healthy()) << "an idle connection made room";
    held.front().receive(5s);
    EXPECT_TRUE(held.front().closedByServer) << "the one idle longest was closed";

    while (server->http().openConnections() != 4) // the health probe's connection has gone
        std::this_thread::sleep_for(1ms);
    held.front() = RawConnection(port);
    for (RawConnection &connection : held) {
        ASSERT_TRUE(connection.send(stallRequest()));
        ASSERT_EQ(RawConnection::statusOf(connection.receive(5s, "\r\n\r\n")), 200);
    }
    RawConnection extra(port);
    ASSERT_TRUE(extra.send(stallRequest()));
    EXPECT_EQ(RawConnection::statusOf(extra.receive(5s, "\r\n\r\n")), 503) << "all five are busy";
    held.clear();
    while (server->http().openConnections() > 0)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(healthy());
}

TEST_F(HostileClient, AStalledReplyEndsWhenItsClientLeaves)
{
    ServerOptions options = tight();
    options.stallSeconds = 600;
    start(options);
    const std::string body = R"({"text":"Teh cat","rewrite":{"kind":"correct"}})";
    for (int i = 0; i < 4; ++i) { // twice the workers: each stall must have freed its worker
        RawConnection stalled(port);
        stalled.send(
            "POST /v1/rewrite HTTP/1.1\r\nAuthorization: Bearer dev-token\r\nX-Tovrik-Fault: stall\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\n\r\n" + body);
        ASSERT_EQ(RawConnection::statusOf(stalled.receive(5s, "\r\n\r\n")), 200);
    }
    EXPECT_TRUE(healthy());
}

// The program's own order on one kept-alive connection: a health check, then the rewrite. A
// stalled reply is silent, but it is not an idle or slow client: none of the gate's time-outs
// (request, idle, write) may cut it; only the client's own idle time-out ends it.
TEST_F(HostileClient, AStalledReplyOutlivesTheGatesTimeOuts)
{
    ServerOptions options = tight();
    options.limits.writeTimeout = 400ms;
    options.stallSeconds = 600;
    start(options);
    RawConnection connection(port);
    ASSERT_TRUE(connection.send("HEAD /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_EQ(RawConnection::statusOf(connection.receive(5s, "\r\n\r\n")), 200);
    const std::string body = R"({"text":"Teh cat","rewrite":{"kind":"correct"}})";
    ASSERT_TRUE(connection.send("POST /v1/rewrite HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer dev-token\r\n"
                                "X-Tovrik-Fault: stall\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body));
    ASSERT_EQ(RawConnection::statusOf(connection.receive(5s, "\r\n\r\n")), 200);

    // Five times the longest of the gate's limits.
    const std::string more = connection.receive(2s);
    EXPECT_FALSE(connection.closedByServer) << "the server cut the stalled reply";
    EXPECT_EQ(more, "") << "a stalled reply sends nothing";
    EXPECT_EQ(server->http().openConnections(), 1u);
}

TEST_F(HostileClient, FaultScriptsAreIgnoredOutsideTestMode)
{
    ServerOptions options = tight();
    options.testMode = false;
    options.fault = Fault{Fault::Kind::status, 500, std::string("upstream")};
    start(options);
    EXPECT_EQ(statusFor("GET /v1/health HTTP/1.1\r\nX-Tovrik-Fault: set-cookie\r\n\r\n"), 200);
    const std::string body = R"({"text":"Teh cat","rewrite":{"kind":"correct"}})";
    RawConnection connection(port);
    connection.send(
        "POST /v1/rewrite HTTP/1.1\r\nAuthorization: Bearer dev-token\r\nX-Tovrik-Fault: stall\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body);
    const std::string reply = connection.receive(5s, "event: done");
    EXPECT_EQ(RawConnection::statusOf(reply), 200);
    EXPECT_NE(reply.find("event: done"), std::string::npos) << "no stall: the reply runs to its end";
    EXPECT_EQ(reply.find("Set-Cookie"), std::string::npos);
    EXPECT_TRUE(server->requestLog().entries().empty()) << "no request log outside test mode";
}

TEST_F(HostileClient, TheRequestLogKeepsNoCredentialAndStaysBounded)
{
    start(tight());
    RawConnection connection(port);
    connection.send(
        "GET /v1/health HTTP/1.1\r\nAuthorization: Bearer dev-token\r\nCookie: session=s3cret\r\n"
        "Proxy-Authorization: Basic cHJveHk6cGFzcw==\r\nset-cookie: a=s3cret\r\nAccept-Language: fr\r\n\r\n");
    ASSERT_EQ(RawConnection::statusOf(connection.receive(5s, "\r\n\r\n")), 200);
    const auto entries = server->requestLog().entries();
    ASSERT_EQ(entries.size(), 1u);
    int redacted = 0;
    for (const auto &[name, value] : entries[0].headers) {
        EXPECT_EQ(value.find("s3cret"), std::string::npos) << name;
        EXPECT_EQ(value.find("cHJveHk6cGFzcw"), std::string::npos) << name;
        EXPECT_EQ(value.find("dev-token"), std::string::npos) << name;
        redacted += value == "<redacted>";
    }
    EXPECT_EQ(redacted, 4);
    for (std::size_t i = 0; i < RequestLog::maxEntries + 10; ++i)
        healthy();
    EXPECT_EQ(server->requestLog().entries().size(), RequestLog::maxEntries);
}

struct LogTextCase
{
    const char *name;
    std::string text;
    std::string logged;
};

class LogTextEscaping : public ::testing::TestWithParam<LogTextCase>
{
};

TEST_P(LogTextEscaping, NothingOfTheClientsBreaksALine)
{
    EXPECT_EQ(logText(GetParam().text), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LogTextEscaping,
    ::testing::Values(LogTextCase{"plain", "/v1/rewrite", "/v1/rewrite"},
                      LogTextCase{"forgedLine", "/a\nPOST /v1/metrics 204", "/a\\x0aPOST /v1/metrics 204"},
                      LogTextCase{"carriageReturn", "/a\rb", "/a\\x0db"},
                      LogTextCase{"escape", "/\x1b[2Jx", "/\\x1b[2Jx"},
                      LogTextCase{"c1Control",
                                  "/\xc2\x9b"
                                  "31m",
                                  "/\\xc2\\x9b31m"},
                      LogTextCase{"backslash", "/a\\x0a", "/a\\x5cx0a"},
                      LogTextCase{"nul", std::string("/a\0b", 4), "/a\\x00b"},
                      LogTextCase{"long", std::string(600, 'a'), std::string(512, 'a') + "..."}),
    RowName());

TEST(RequestHeadRead, WaitsForTheWholeHeadAndDropsExpect)
{
    const HttpLimits limits;
    EXPECT_EQ(RequestHead::read("GET / HTTP/1.1\r\nHost: x\r\n", limits).verdict,
              RequestHead::Verdict::incomplete);
    const RequestHead head = RequestHead::read(
        "\r\nPOST /v1/metrics HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length:  12 \r\n\r\n{}", limits);
    ASSERT_EQ(head.verdict, RequestHead::Verdict::complete);
    EXPECT_EQ(head.headLength, 75u);
    EXPECT_EQ(head.contentLength, 12u);
    EXPECT_TRUE(head.expectsContinue);
    EXPECT_EQ(head.forwardedHead, "POST /v1/metrics HTTP/1.1\r\nContent-Length:  12 \r\n\r\n");
}

} // namespace
