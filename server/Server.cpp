/*
 * Sets up the HTTP server and supplies the checks and replies that the endpoints share. The
 * constructor installs the hooks that run around the routes: recording in test mode, the log line,
 * and the JSON bodies for exceptions and unknown paths. Route handlers then call faultFor(),
 * requireBearer() and sendError() themselves; no hook does it for them. The order of use is
 * bind(), then run(), which blocks until stop() is called from another thread. The two coordinate
 * through atomic flags, while a mutex guards the token verifiers.
 */
#include "server/Server.h"
#include "server/RequestAuth.h"

#include "server/LogText.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using RequestAuth::bearerOf;
using RequestAuth::sameSecret;

// `settings` must stay declared before `server`, since members are built in that order and
// `server` reads `settings.limits`.
Server::Server(ServerOptions options) : settings(std::move(options)), server(settings.limits)
{
    // Each event goes out as it is written, as a model streams its tokens.
    server.set_tcp_nodelay(true);
    if (settings.testMode) {
        // Runs before routing, so requests that later end in 401 or 404 are recorded too.
        // Unhandled lets the routing go on.
        server.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
            log.record(request);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }
    // One line per request. A deferred reply has no status yet: it logs its own line later.
    server.set_logger([](const httplib::Request &request, const httplib::Response &response) {
        if (!GuardedHttpServer::replyDeferred())
            logRequest(request.method, request.path, response.status);
    });
    server.set_exception_handler(
        [](const httplib::Request &, httplib::Response &response, std::exception_ptr) {
            sendError(response, 500, std::string("internal"), "the server failed");
        });
    server.set_error_handler([](const httplib::Request &, httplib::Response &response) {
        // Fills in only a 404 without a body, such as an unknown path or a missing update file; a
        // body that a handler has set is kept.
        if (response.body.empty() && response.status == 404)
            sendError(response, 404, std::string("not_found"), "no such endpoint");
    });
    if (settings.testMode) {
        server.Get(
            "/v1/debug/requests", [this](const httplib::Request &request, httplib::Response &response) {
                if (!requireBearer(request, response))
                    return;
                response.set_content(QJsonDocument(log.toJson()).toJson(QJsonDocument::Compact).toStdString(),
                                     "application/json");
            });
    }
}

Server::~Server()
{
    stop();
}

void Server::addTokenVerifier(TokenVerifier verifier)
{
    std::lock_guard lock(verifiersMutex);
    verifiers.push_back(std::move(verifier));
}

bool Server::authorized(const httplib::Request &request) const
{
    const std::string token = bearerOf(request);
    if (token.empty())
        return false;
    if (!settings.developerToken.empty() && sameSecret(token, settings.developerToken))
        return true;
    // The verifiers run with this lock held, so a verifier must not call authorized() or
    // addTokenVerifier(): both lock the same mutex.
    std::lock_guard lock(verifiersMutex);
    for (const TokenVerifier &verify : verifiers) {
        if (verify(token))
            return true;
    }
    return false;
}

std::string Server::clientAddress(const httplib::Request &request) const
{
    const auto &proxies = settings.trustedProxies;
    const std::size_t headers = request.get_header_value_count("X-Forwarded-For");
    if (headers == 0 || std::find(proxies.begin(), proxies.end(), request.remote_addr) == proxies.end())
        return request.remote_addr;
    // The proxy appends the address it saw to whatever the client sent: only the last one is its.
    const std::string forwarded = request.get_header_value("X-Forwarded-For", headers - 1);
    // Without a comma rfind() gives npos, and npos + 1 wraps to 0, so the whole value is taken.
    // "a, b" gives "b" after trimming.
    const QString last = QString::fromStdString(forwarded.substr(forwarded.rfind(',') + 1)).trimmed();
    const QHostAddress address(last);
    // Text that is no IP address falls back to the peer's address. Printing the parsed address
    // gives its different spellings one form, so callers can compare or count by it.
    return address.isNull() ? request.remote_addr : address.toString().toStdString();
}

bool Server::requireBearer(const httplib::Request &request, httplib::Response &response) const
{
    if (authorized(request))
        return true;
    sendError(response, 401, std::string("unauthorized"), "a valid bearer token is needed");
    return false;
}

std::optional<Fault> Server::faultFor(const httplib::Request &request, bool *unknown) const
{
    if (unknown)
        *unknown = false;
    // Outside tests nobody may make the server misbehave, not even a token holder.
    if (!settings.testMode)
        return std::nullopt;
    if (request.has_header("X-Tovrik-Fault")) {
        // The header wins over the fault of the run even when its value is unknown: the result is
        // then empty, and `*unknown` tells that apart from having no fault.
        const std::optional<Fault> fault = Fault::parse(request.get_header_value("X-Tovrik-Fault"));
        if (!fault && unknown)
            *unknown = true;
        return fault;
    }
    return settings.fault;
}

bool Server::takeUnauthorizedTurn()
{
    // Flips the flag and returns its old value: true, false, true and so on. A failed exchange
    // reloads `expected`, so two requests at the same moment still get different turns.
    bool expected = refuseNext.load();
    while (!refuseNext.compare_exchange_weak(expected, !expected)) {
    }
    return expected;
}

std::string Server::errorBody(const std::optional<std::string> &code, const std::string &message)
{
    QJsonObject detail;
    if (code)
        detail.insert("code", QString::fromStdString(*code));
    if (!message.empty())
        detail.insert("message", QString::fromStdString(message));
    return QJsonDocument(QJsonObject{{"error", detail}}).toJson(QJsonDocument::Compact).toStdString();
}

void Server::sendError(httplib::Response &response, int status, const std::optional<std::string> &code,
                       const std::string &message)
{
    response.status = status;
    response.set_content(errorBody(code, message), "application/json");
}

void Server::logRequest(const std::string &method, const std::string &path, int status)
{
    std::fprintf(stderr, "%s %s %d\n", logText(method, 16).c_str(), logText(path).c_str(), status);
}

int Server::bind()
{
    // bind_to_any_port() returns the port the system chose, bind_to_port() only a bool; both
    // branches end in a port or -1.
    const int port = settings.port == 0
                         ? server.bind_to_any_port(settings.host)
                         : (server.bind_to_port(settings.host, settings.port) ? settings.port : -1);
    if (port > 0)
        server.widenBacklog();
    return port;
}

bool Server::run()
{
    // Set before `stopping` is read, while stop() sets `stopping` before it reads this flag. So at
    // least one side sees the other: either the loop is never entered, or stop() waits for it.
    // Swapping the order on either side could lose a stop. A run skipped this way still counts as
    // served.
    runBegun = true;
    const bool served = stopping ? true : server.listen_after_bind();
    runEnded = true;
    return served;
}

void Server::stop()
{
    stopping = true;
    // The HTTP server ignores a stop until its listening loop runs: once run() has begun, the stop
    // waits for the loop (or for run() to have seen `stopping` and ended).
    while (runBegun && !runEnded && !server.is_running())
        std::this_thread::yield();
    if (server.is_running())
        server.stop();
}
