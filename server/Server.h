#pragma once

#include "server/Faults.h"
#include "server/RequestLog.h"
#include "server/http/GuardedHttpServer.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ServerOptions
{
    std::string host = "127.0.0.1";
    int port = 0;               // 0: any free port
    std::string developerToken; // empty: no developer token is accepted
    std::optional<Fault> fault; // acted out on every request that names no fault of its own (test mode only)
    // Keeps the request log and serves it, to a bearer, at "GET v1/debug/requests"; acts out the
    // fault scripts. Without it the server keeps no record of requests and ignores fault names.
    bool testMode = false;
    // How long a stalled reply holds the connection at most: past the client's 20 s idle
    // time-out. It ends sooner when the client leaves.
    double stallSeconds = 25;
    HttpLimits limits;
    // Reverse proxies (their addresses as the server sees them) whose X-Forwarded-For names the
    // client; from anyone else that header is ignored, so nobody can pose as another address.
    std::vector<std::string> trustedProxies;
};

// The HTTP server and what every endpoint shares: the bearer check, the fault scripts, the
// request log and the error bodies. Each group of endpoints lives in its own file and registers
// its routes on `http()` (see RewriteRoutes.h); the account endpoints join the same way.
class Server
{
public:
    explicit Server(ServerOptions options);
    ~Server();

    GuardedHttpServer &http() { return server; }
    const ServerOptions &options() const { return settings; }
    const RequestLog &requestLog() const { return log; }

    // Bearer tokens other than the developer token (the account's access tokens) are accepted
    // when one of these answers true.
    using TokenVerifier = std::function<bool(const std::string &token)>;
    void addTokenVerifier(TokenVerifier verifier);

    // Whether the request carries "Authorization: Bearer <token>" with an accepted token.
    bool authorized(const httplib::Request &request) const;

    // The client's address: the peer's, or behind a trusted proxy the last address it added to
    // X-Forwarded-For.
    std::string clientAddress(const httplib::Request &request) const;

    // Answers 401 "unauthorized" unless the request is authorized; true when it may go on.
    bool requireBearer(const httplib::Request &request, httplib::Response &response) const;

    // The fault for this request: its "X-Tovrik-Fault" header, else the one of the run; none
    // outside test mode. An unknown header value is answered with 400 "invalid_fault" by the routes.
    std::optional<Fault> faultFor(const httplib::Request &request, bool *unknown = nullptr) const;

    // For "unauthorized-once": true every other time it is asked, starting with true.
    bool takeUnauthorizedTurn();

    // {"error": {"code": ..., "message": ...}}; without a code, {"error": {}}.
    static std::string errorBody(const std::optional<std::string> &code, const std::string &message = {});
    static void sendError(httplib::Response &response, int status, const std::optional<std::string> &code,
                          const std::string &message = {});

    bool isStopping() const { return stopping; }

    // The log line of a request: never the token, the query or the text, and nothing of the
    // client's that could forge a line.
    static void logRequest(const std::string &method, const std::string &path, int status);

    // Binds the listening socket; returns the port, or -1 when it cannot be bound.
    int bind();
    // Serves until stop(); false when serving could not start. A stop from another thread ends it
    // whenever it comes, even before the serving has begun.
    bool run();
    void stop();

private:
    ServerOptions settings;
    GuardedHttpServer server;
    RequestLog log;
    mutable std::mutex verifiersMutex;
    std::vector<TokenVerifier> verifiers;
    std::atomic<bool> refuseNext{true};
    std::atomic<bool> stopping{false};
    // Whether run() has begun and ended: a stop that comes before the listening loop is up must
    // not be lost (the loop would then serve forever).
    std::atomic<bool> runBegun{false};
    std::atomic<bool> runEnded{false};
};
