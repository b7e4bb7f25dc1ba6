// tovrik-server while replies wait for a slow model and clients hold many connections: a waiting
// stream holds no worker, and one client address cannot take the connections everyone needs.
#include "server/RewriteEngine.h"
#include "server/RewriteRoutes.h"
#include "server/Server.h"

#include "RawConnection.h"
#include "ServerThread.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A model that thinks until the test lets it answer.
class ThinkingEngine : public RewriteEngine
{
public:
    std::string name() const override { return "thinking"; }

    // Counts itself in and wakes waitUntilThinking(), then sleeps until answer() is called or the
    // client is gone. Many calls can wait here at once, since waiting releases the mutex.
    std::expected<EngineDone, EngineError> rewrite(const RewriteRequest &,
                                                   RewriteOutput &output) const override
    {
        std::unique_lock lock(mutex);
        ++thinking;
        changed.notify_all();
        // Nothing signals the condition when a client leaves, so the wait wakes every 20 ms to ask
        // cancelled() again.
        while (!answering && !output.cancelled())
            changed.wait_for(lock, 20ms);
        --thinking;
        if (!answering)
            return std::unexpected(EngineError{"upstream", 502, "the client went away"});
        // The output is written without the lock, so that one slow write does not hold up the
        // other rewrites or the test.
        lock.unlock();
        output.delta("answer");
        return EngineDone{};
    }

    bool waitUntilThinking(int count, std::chrono::seconds limit) const
    {
        std::unique_lock lock(mutex);
        // True as soon as count rewrites wait at the same time, false if the limit passes first.
        return changed.wait_for(lock, limit, [&] { return thinking >= count; });
    }

    void answer()
    {
        std::lock_guard lock(mutex);
        answering = true;
        changed.notify_all();
    }

private:
    // Mutable because rewrite() is const and still has to lock, count and signal.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable int thinking = 0;
    // Never goes back to false, so a rewrite that starts after answer() replies at once.
    bool answering = false;
};

class WaitingReplies : public ServerThread
{
protected:
    void start(ServerOptions options, std::shared_ptr<const RewriteEngine> engine)
    {
        options.developerToken = "dev-token";
        options.testMode = true;
        // Few on purpose: if each waiting stream held a worker, two streams would already block
        // the server.
        options.limits.workers = 2;
        ServerThread::start(options,
                            [&](Server &server) { registerRewriteRoutes(server, std::move(engine)); });
    }

    // Asks for no close, so under HTTP/1.1 the connection can carry another request. Without a
    // fault, the fault header is left out altogether.
    static std::string rewriteRequest(const std::string &fault = {})
    {
        const std::string body = R"({"text":"Teh cat","rewrite":{"kind":"correct"}})";
        return "POST /v1/rewrite HTTP/1.1\r\nAuthorization: Bearer dev-token\r\n" +
               (fault.empty() ? std::string() : "X-Tovrik-Fault: " + fault + "\r\n") +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    int healthFrom(const char *source)
    {
        RawConnection probe(port, source);
        probe.send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n");
        return RawConnection::statusOf(probe.receive(5s, "\r\n\r\n"));
    }
};

TEST_F(WaitingReplies, StreamsWaitingForTheModelHoldNoWorker)
{
    auto engine = std::make_shared<ThinkingEngine>();
    start(ServerOptions(), engine);
    std::vector<RawConnection> streams;
    for (int i = 0; i < 12; ++i) {
        streams.emplace_back(port);
        ASSERT_TRUE(streams.back().send(rewriteRequest()));
    }
    // This has to come before the health check, which could otherwise be answered before the
    // rewrites had begun.
    ASSERT_TRUE(engine->waitUntilThinking(12, 10s)) << "twelve rewrites think at once beside two workers";
    EXPECT_EQ(healthFrom(nullptr), 200) << "the workers are free while the model thinks";

    engine->answer();
    for (RawConnection &stream : streams) {
        const std::string reply = stream.receive(10s, "event: done");
        EXPECT_EQ(RawConnection::statusOf(reply), 200) << reply;
        EXPECT_NE(reply.find(R"({"text":"answer"})"), std::string::npos) << reply;
        EXPECT_NE(reply.find("event: done"), std::string::npos) << reply;
    }
    // The connection stays open for the next request, as before.
    ASSERT_TRUE(streams.front().send(rewriteRequest()));
    // The engine is still set to answer, so this second request on the first connection needs no
    // new signal.
    EXPECT_NE(streams.front().receive(10s, "event: done").find("event: done"), std::string::npos);
}

TEST_F(WaitingReplies, OneAddressCannotShutOutAnother)
{
    ServerOptions options;
    options.limits.maxConnections = 16;
    options.limits.maxConnectionsPerAddress = 4;
    // Longer than any single wait below, so the closed connections come from the share per address
    // and not from idling.
    options.limits.idleTimeout = 30s;
    options.stallSeconds = 600;
    start(options, std::make_shared<SimpleRewriteEngine>());

    // A flood of idle connections from one address: it keeps no more than its share, the ones
    // idle longest closed first.
    std::vector<RawConnection> flood;
    for (int i = 0; i < 12; ++i)
        flood.emplace_back(port, "127.0.0.2");
    // Twelve connections with a share of four leave eight to close, and these must be the first
    // eight opened.
    for (int i = 0; i < 8; ++i) {
        flood[std::size_t(i)].receive(5s);
        EXPECT_TRUE(flood[std::size_t(i)].closedByServer) << "connection " << i;
    }
    flood.erase(flood.begin(), flood.begin() + 8);

    // Its newest four stay, and when they are busy the address gets no more.
    for (RawConnection &connection : flood) {
        ASSERT_TRUE(connection.send(rewriteRequest("stall")));
        // Once the headers have arrived the stalled stream is under way, so the connection counts
        // as busy and cannot be closed to make room.
        ASSERT_EQ(RawConnection::statusOf(connection.receive(5s, "\r\n\r\n")), 200);
    }
    EXPECT_EQ(healthFrom("127.0.0.2"), 503);

    // Another address is answered all along.
    EXPECT_EQ(healthFrom("127.0.0.3"), 200);
    // Four busy connections are far below the total of 16, so only the first address is at its
    // limit.
    RawConnection other(port, "127.0.0.3");
    ASSERT_TRUE(other.send(rewriteRequest()));
    EXPECT_NE(other.receive(5s, "event: done").find("event: done"), std::string::npos);
}

// Behind a reverse proxy every client comes from the proxy's address.
TEST_F(WaitingReplies, ATrustedProxysAddressIsHeldToTheTotalOnly)
{
    ServerOptions options;
    options.limits.maxConnections = 16;
    options.limits.maxConnectionsPerAddress = 2;
    options.limits.idleTimeout = 30s;
    // Without this entry, the limit of two would apply and the six connections below could not all
    // stay.
    options.limits.sharedAddresses = {"127.0.0.4"};
    start(options, std::make_shared<SimpleRewriteEngine>());
    std::vector<RawConnection> proxied;
    for (int i = 0; i < 6; ++i)
        proxied.emplace_back(port, "127.0.0.4");
    // All six are open before the first one asks, so the answers show that they are held at the
    // same time.
    for (RawConnection &connection : proxied) {
        ASSERT_TRUE(connection.send("GET /v1/health HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_EQ(RawConnection::statusOf(connection.receive(5s, "\r\n\r\n")), 200);
    }
}

} // namespace
