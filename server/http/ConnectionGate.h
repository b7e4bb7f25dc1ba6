#pragma once

#include "server/http/GateConnection.h"

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class GuardedHttpServer;

// Reads requests on a few front threads, each for the connections of its share of the client
// addresses, and runs the complete ones on a pool of workers; deferred replies (a model that
// thinks, then streams) go back to the connection's front thread, which writes them as they come. cpp-httplib
// hands each accepted socket to its task queue; this queue takes it in at once, on the accepting thread, so
// accepting never waits for a worker.
//
// Connections are counted per client address as well as in all: past its share, an address gets
// 503; at either cap the connection idle longest (of the address, or of the front thread's share
// at the total cap) is closed to make room before anyone is refused.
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
    using Queue = std::vector<std::unique_ptr<Connection>>;
    struct Job
    {
        std::unique_ptr<Connection> connection;
        std::string request;
    };
    enum class Next { keep, dispatched, drop };
    // One front thread and what it alone touches, but for its queues. A client address always
    // goes to the same front, which can then close that address's idle connections.
    struct Front
    {
        Front();
        ~Front();
        const int wakeFd;
        const int epollFd;
        std::thread thread;
        std::mutex inboxMutex;
        Queue inbox;    // connections whose reply went out, or whose reply is deferred
        Queue arrivals; // accepted, not yet admitted
        std::mutex wokenMutex;
        // Deferred replies with something new, by descriptor and connection (descriptors are
        // reused).
        std::vector<std::pair<int, std::uint64_t>> wokenReplies;
        // The connections the thread reads or writes, by descriptor.
        std::unordered_map<int, std::unique_ptr<Connection>> held;
        std::uint64_t lastId = 0;
    };

    static void wake(Front &front);
    void hand(std::unique_ptr<Connection> connection);
    void takeInbox(Front &front);
    void admit(Front &front, std::unique_ptr<Connection> connection);
    void hold(Front &front, std::unique_ptr<Connection> connection);
    bool closeIdle(Front &front, const std::string *address);
    void watch(Connection &connection);
    void unwatch(Connection &connection);
    void process(Front &front, int fd, std::uint32_t events, gate::Clock::time_point now);
    std::size_t connectionsFrom(const std::string &address);
    void drop(Connection &connection);
    void release(Connection &connection);
    bool reserve(Connection &connection, std::size_t bytes);
    void refuse(Connection &connection, int status, const std::string &code, const std::string &message);
    bool receive(Connection &connection);
    Next evaluate(std::unique_ptr<Connection> &connection, gate::Clock::time_point now);
    void beginReply(Connection &connection);
    bool stepReply(Connection &connection, std::uint32_t events, gate::Clock::time_point now);
    void runFront(Front &front);
    void runWorker();

    GuardedHttpServer &server;
    const HttpLimits limits;
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> openCount{0};
    std::vector<std::unique_ptr<Front>> fronts;
    std::mutex addressesMutex;
    std::unordered_map<std::string, std::size_t> perAddress;
    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<Job> jobs;
    std::mutex budgetMutex;
    std::size_t budgetUsed = 0;
    std::vector<std::thread> workers;
};
