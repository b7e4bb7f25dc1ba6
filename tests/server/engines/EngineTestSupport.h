#pragma once

#include "server/RewriteEngine.h"

#include <QStringList>

#include <atomic>

// Collects what an engine streams, and can play a client that has gone away.
class RecordingOutput : public RewriteOutput
{
public:
    bool delta(const QString &piece) override
    {
        pieces.append(piece);
        return !gone;
    }
    bool cancelled() const override { return gone; }

    QString text() const { return pieces.join(QString()); }

    QStringList pieces;
    std::atomic<bool> gone{false};
};

#include "server/RewriteRoutes.h"
#include "server/Server.h"

#include <httplib.h>

#include <memory>
#include <thread>

// The rewrite endpoint in this process on a free loopback port, in front of one engine.
class ServerWithEngine
{
public:
    explicit ServerWithEngine(std::shared_ptr<const RewriteEngine> engine)
    {
        ServerOptions options;
        options.developerToken = "dev-token";
        server = std::make_unique<Server>(options);
        registerRewriteRoutes(*server, std::move(engine));
        port = server->bind();
        thread = std::thread([this] { server->run(); });
        while (!server->http().is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServerWithEngine()
    {
        server->stop();
        thread.join();
    }

    httplib::Result rewrite(const std::string &body)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30);
        return client.Post("/v1/rewrite", {{"Authorization", "Bearer dev-token"}}, body, "application/json");
    }

private:
    std::unique_ptr<Server> server;
    std::thread thread;
    int port = 0;
};
