#pragma once

#include "server/Server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

// tovrik-server in the test's own process, serving on a thread of its own from `start` until the
// test ends, so a test can look at its gate and logs while clients talk to it.
class ServerThread : public ::testing::Test
{
protected:
    // Makes the server from `options`, lets `routes` register what it answers, and waits until it
    // listens.
    template<typename Routes> void start(const ServerOptions &options, Routes routes)
    {
        server = std::make_unique<Server>(options);
        routes(*server);
        port = server->bind();
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->run(); });
        while (!server->http().is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override
    {
        if (!server)
            return;
        server->stop();
        thread.join();
    }

    std::unique_ptr<Server> server;
    int port = -1;
    std::thread thread;
};
