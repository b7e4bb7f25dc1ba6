#pragma once

#include "server/http/GateConnection.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class GuardedHttpServer;

// Reads requests for every open connection on one thread and runs the complete ones on a pool
// of workers; deferred replies (a model that thinks, then streams) go back to the same thread,
// which writes them as they come. cpp-httplib hands each accepted socket to its task queue; this
// queue takes it in at once, on the accepting thread, so accepting never waits for a worker.
//
// Connections are counted per client address as well as in all: past its share, an address gets
// 503; at either cap the connection idle longest is closed to make room before anyone is refused.
class ConnectionGate : public httplib::TaskQueue
{
public:
    explicit ConnectionGate(GuardedHttpServer &server);
    ~ConnectionGate() override;

    // Called with cpp-httplib's "serve this socket" step, which lands in adopt().
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override;

    void adopt(int fd);
    std::size_t open() const { return openCount; }

    // For a handler on a worker: see GuardedHttpServer::deferReply.
    static bool defer(const httplib::Request &request, std::shared_ptr<DeferredReply> reply);
    static bool deferredOnThisThread();

private:
    using Connection = gate::Connection;
    using Held = std::vector<std::unique_ptr<Connection>>;
    struct Job
    {
        std::unique_ptr<Connection> connection;
        std::string request;
    };
    enum class Next { keep, dispatched, drop };

    void wake();
    void hand(std::unique_ptr<Connection> connection);
    void takeInbox(Held &held);
    void admit(Held &held, std::unique_ptr<Connection> connection);
    bool closeIdle(Held &held, const std::string *address);
    std::size_t connectionsFrom(const std::string &address);
    void drop(Connection &connection);
    void release(Connection &connection);
    bool reserve(Connection &connection, std::size_t bytes);
    void refuse(Connection &connection, int status, const std::string &code, const std::string &message);
    bool receive(Connection &connection);
    Next evaluate(std::unique_ptr<Connection> &connection, gate::Clock::time_point now);
    void beginReply(Connection &connection);
    bool stepReply(Connection &connection, short revents, gate::Clock::time_point now);
    void runFront();
    void runWorker();

    GuardedHttpServer &server;
    const HttpLimits limits;
    const int wakeFd;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> openCount{0};
    std::mutex inboxMutex;
    Held inbox;    // connections whose reply went out, or whose reply is deferred
    Held arrivals; // accepted, not yet admitted
    std::mutex addressesMutex;
    std::unordered_map<std::string, std::size_t> perAddress;
    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    std::mutex budgetMutex;
    std::size_t budgetUsed = 0;
    std::thread front;
    std::vector<std::thread> workers;
};
