#pragma once

#include "server/http/DeferredReply.h"
#include "server/http/HttpLimits.h"

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string_view>

// The gate overrides cpp-httplib's protected per-connection step and calls its request
// processing on requests it has read itself; both are internals that change between versions.
static_assert(std::string_view(CPPHTTPLIB_VERSION) == "0.11.4",
              "the connection gate was written against cpp-httplib 0.11.4's internals");

class ConnectionGate;

// cpp-httplib's server with a gate of our own in front of it. cpp-httplib gives each connection
// a worker thread for as long as it lasts, reads chunked bodies without a limit and takes any
// number of headers; so here a front thread reads every request in full, within HttpLimits, and
// only then hands it to a worker, from memory. Idle and slow clients hold a socket, not a worker,
// a reply that waits for something slow can be handed back to that thread (deferReply), and a
// reply notices when its client has gone.
class GuardedHttpServer : public httplib::Server
{
public:
    explicit GuardedHttpServer(HttpLimits limits = HttpLimits());
    ~GuardedHttpServer() override;

    const HttpLimits &limits() const { return httpLimits; }

    // cpp-httplib listens with a backlog of 5: a burst of connections (many idle clients at once)
    // overflows it, and the next client's connect waits a second or more for its SYN to be sent
    // again. Call after binding: the listening socket takes a backlog fit for the connection cap.
    void widenBacklog();

    // Open connections, for tests and the load test's figures.
    std::size_t openConnections() const;

    // From a handler, on its worker: `reply` makes this request's reply, written as it comes
    // once the handler has returned; nothing the handler puts in its response is sent. False
    // outside a handler.
    static bool deferReply(const httplib::Request &request, std::shared_ptr<DeferredReply> reply);
    // Whether the handler that just ran on this thread deferred its reply.
    static bool replyDeferred();

private:
    friend class ConnectionGate;
    bool process_and_close_socket(socket_t sock) override;
    bool serve(httplib::Stream &stream, bool closeConnection, bool &connectionClosed);

    HttpLimits httpLimits;
    std::atomic<ConnectionGate *> gate{nullptr};
};
