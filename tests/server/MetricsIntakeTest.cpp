/*
 * Posts metrics batches over real HTTP to a server that checks them with validateMetricsBatch, and
 * looks at the status and error text that come back. For each test the fixture registers the
 * routes, binds, and serves on a second thread, while the test's own thread is the client.
 * Tear-down stops the server first, since the join waits for run() to return.
 */
#include "server/MetricsRoutes.h"
#include "server/MetricsValidation.h"
#include "server/Server.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The intake as tovrik-server runs it, on a loopback port of its own.
class MetricsIntake : public ::testing::Test
{
protected:
    Server server{[] {
        ServerOptions options;
        options.developerToken = "dev";
        return options;
    }()};
    std::thread serving;
    int port = 0;

    void SetUp() override
    {
        registerMetricsRoutes(server, validateMetricsBatch);
        // The port is known before the serving thread exists, so post() reads it without any
        // locking.
        port = server.bind();
        ASSERT_GT(port, 0);
        serving = std::thread([this] { server.run(); });
    }
    void TearDown() override
    {
        server.stop();
        serving.join();
    }

    httplib::Result post(const std::string &body)
    {
        httplib::Client client("127.0.0.1", port);
        return client.Post("/v1/metrics", {{"Authorization", "Bearer dev"}}, body, "application/json");
    }
};

TEST_F(MetricsIntake, TakesAWellFormedBatchAndRefusesAMalformedOne)
{
    const std::string good = R"({"platform":"linux","appVersion":"1.4.2","osVersion":"6.1.0","events":[)"
                             R"({"kind":"updater","action":"check","outcome":"upToDate"}]})";
    auto accepted = post(good);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->status, 204);

    // The accepted batch with one more key, "user", inside its event, so the extra key alone can
    // be the cause of the refusal.
    const std::string extraKey = R"({"platform":"linux","appVersion":"1.4.2","osVersion":"6.1.0","events":[)"
                                 R"({"kind":"updater","action":"check","outcome":"upToDate","user":"x"}]})";
    for (const std::string &bad : {extraKey, std::string(R"({"events":[]})"), std::string("[]")}) {
        SCOPED_TRACE(bad);
        auto refused = post(bad);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 400);
        EXPECT_NE(refused->body.find("invalid_batch"), std::string::npos);
    }
}

} // namespace
