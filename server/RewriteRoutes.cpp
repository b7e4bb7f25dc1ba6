/*
 * Answers the health check and the rewrite requests. A rewrite passes the fault scripts, the
 * bearer check, the parser and the length limit in turn, and a step that sends an error ends it
 * there. What gets through starts an engine run, which a deferred RewriteReply then owns and
 * streams, so the handler returns without setting a status.
 */
#include "server/RewriteRoutes.h"

#include "server/RewriteReply.h"
#include "server/Server.h"
#include "server/engines/EngineRun.h"

#include <utility>

namespace {

void rewrite(Server &server, const std::shared_ptr<const RewriteEngine> &engine,
             const httplib::Request &request, httplib::Response &response)
{
    using Kind = Fault::Kind;
    bool unknownFault = false;
    // Looked up before the bearer check, so an unknown fault name gives 400 even without a token.
    const std::optional<Fault> fault = server.faultFor(request, &unknownFault);
    if (unknownFault)
        return Server::sendError(response, 400, std::string("invalid_fault"), "unknown X-Tovrik-Fault");
    if (!server.requireBearer(request, response))
        return;
    // The turn is asked for last: asking flips it, so requests without this fault must not get
    // that far.
    if (fault && fault->kind == Kind::unauthorizedOnce && server.takeUnauthorizedTurn())
        return Server::sendError(response, 401, std::string("unauthorized"), "refused once, as asked");
    if (fault && fault->kind == Kind::status) {
        if (fault->status >= 300 && fault->status < 400)
            response.set_header("Location", "/v1/health"); // a redirect the client must not follow
        return Server::sendError(response, fault->status, fault->code, "as asked");
    }
    if (fault && fault->kind == Kind::nonJsonError) {
        response.status = 500;
        response.set_content("Internal Server Error\n", "text/plain");
        return;
    }

    auto parsed = parseRewriteRequest(request.body);
    if (!parsed)
        return Server::sendError(response, 400, parsed.error().code, parsed.error().message);
    // The size counts UTF-16 units, so a character outside the basic plane counts twice. 50,000
    // units pass, 50,001 do not.
    if (parsed->text.size() > maxRewriteTextLength)
        return Server::sendError(response, 413, std::string("too_long"), "the text is too long");

    // The engine runs on a thread of its own; the reply waits for it on the front thread, so a
    // model that thinks for seconds keeps no worker from the other requests.
    std::unique_ptr<EngineRun> run;
    // A stall leaves `run` null and never starts the engine; RewriteReply accepts that for this
    // fault alone.
    if (!(fault && fault->kind == Kind::stall))
        run = EngineRun::start(engine, std::move(*parsed));
    auto reply = std::make_shared<RewriteReply>(server, fault, std::move(run));
    if (!GuardedHttpServer::deferReply(request, reply)) {
        reply->abandon(false);
        Server::sendError(response, 503, std::string("busy"), "the reply cannot be deferred");
    }
}

} // namespace

std::string serverSentEvent(const char *name, const QByteArray &json)
{
    // The blank line ends the event, so `json` must be a single line: a raw line break in it would
    // cut the data short.
    return std::string("event: ") + name + "\ndata: " + json.toStdString() + "\n\n";
}

void registerRewriteRoutes(Server &server, std::shared_ptr<const RewriteEngine> engine)
{
    // httplib sends HEAD requests to the GET handlers, so this one route serves both.
    server.http().Get("/v1/health", [&server](const httplib::Request &request, httplib::Response &response) {
        const std::optional<Fault> fault = server.faultFor(request);
        if (fault && fault->kind == Fault::Kind::setCookie)
            response.set_header("Set-Cookie", "tovrik_probe=must-not-come-back; Path=/; HttpOnly");
        response.status = 200;
    });
    server.http().Post("/v1/rewrite",
                       [&server, engine](const httplib::Request &request, httplib::Response &response) {
                           rewrite(server, engine, request, response);
                       });
}
