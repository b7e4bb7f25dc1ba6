#pragma once

#include "server/http/HttpLimits.h"

#include <httplib.h>

#include <atomic>
#include <memory>

class ConnectionGate;

// cpp-httplib's server with a gate of our own in front of it. cpp-httplib gives each connection
// a worker thread for as long as it lasts, reads chunked bodies without a limit and takes any
// number of headers; so here one thread reads every request in full, within HttpLimits, and only
// then hands it to a worker, from memory. Idle and slow clients hold a socket, not a worker, and
// a reply notices when its client has gone.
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

private:
    friend class ConnectionGate;
    bool process_and_close_socket(socket_t sock) override;
    bool serve(httplib::Stream &stream, bool closeConnection, bool &connectionClosed);

    HttpLimits httpLimits;
    std::atomic<ConnectionGate *> gate{nullptr};
};
