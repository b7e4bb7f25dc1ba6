#include "server/RewriteRoutes.h"

#include "server/Server.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// What a 200 reply will send, worked out before the first byte goes out.
struct Stream
{
    QStringList pieces;
    qint64 inputTokens = 0;
    Clock::time_point started;
    std::optional<Fault> fault;
    double stallSeconds = 0;
    const Server *server = nullptr;
    size_t next = 0; // the next piece to send
    bool finished = false;
};

bool write(httplib::DataSink &sink, const std::string &event)
{
    return sink.write(event.data(), event.size());
}

// Called by the server for each chunk: one event per call, so the reply really streams.
bool provide(Stream &stream, httplib::DataSink &sink)
{
    using Kind = Fault::Kind;
    const Kind fault = stream.fault ? stream.fault->kind : Kind::none;
    if (fault == Kind::stall) {
        // Headers are out; hold the connection silently until the client gives up (the server
        // notices the closed socket between calls), the server stops, or the stall runs out.
        if (stream.server->isStopping() ||
            Clock::now() - stream.started > std::chrono::duration<double>(stream.stallSeconds))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    }
    if (stream.finished) {
        sink.done();
        return true;
    }
    if (fault == Kind::errorEvent && stream.next >= std::min<size_t>(1, stream.pieces.size())) {
        stream.finished = true;
        return write(
            sink, serverSentEvent("error", compact({{"code", QString::fromStdString(*stream.fault->code)}})));
    }
    if (stream.next < size_t(stream.pieces.size())) {
        const QString &piece = stream.pieces[qsizetype(stream.next++)];
        if (!write(sink, serverSentEvent("delta", compact({{"text", piece}}))))
            return false;
        // A dropped reply closes the connection mid-stream, without "done".
        return fault != Kind::drop;
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stream.started);
    stream.finished = true;
    return write(sink, serverSentEvent("done", compact({{"inputTokens", stream.inputTokens},
                                                        {"outputTokens", qint64(stream.pieces.size())},
                                                        {"upstreamFirstByteMs", 0},
                                                        {"upstreamMs", qint64(elapsed.count())}})));
}

void rewrite(Server &server, const RewriteEngine &engine, const httplib::Request &request,
             httplib::Response &response)
{
    using Kind = Fault::Kind;
    bool unknownFault = false;
    const std::optional<Fault> fault = server.faultFor(request, &unknownFault);
    if (unknownFault)
        return Server::sendError(response, 400, std::string("invalid_fault"), "unknown X-Tovrik-Fault");
    if (!server.requireBearer(request, response))
        return;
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
    if (parsed->text.size() > maxRewriteTextLength)
        return Server::sendError(response, 413, std::string("too_long"), "the text is too long");

    auto stream = std::make_shared<Stream>();
    stream->started = Clock::now();
    stream->pieces = engine.rewrite(*parsed);
    stream->inputTokens = SimpleRewriteEngine::pieces(parsed->text).size();
    stream->fault = fault;
    stream->stallSeconds = server.options().stallSeconds;
    stream->server = &server;
    if (stream->pieces.isEmpty() && !(fault && fault->kind == Kind::stall)) {
        // The model produced nothing: said in the stream, as the model's own failures are.
        stream->fault = Fault{Kind::errorEvent, 0, std::string("empty")};
    }

    if (fault && fault->kind == Kind::setCookie)
        response.set_header("Set-Cookie", "tovrik_probe=must-not-come-back; Path=/; HttpOnly");
    response.set_header("Cache-Control", "no-cache");
    response.set_chunked_content_provider(
        "text/event-stream", [stream](size_t, httplib::DataSink &sink) { return provide(*stream, sink); });
}

} // namespace

std::string serverSentEvent(const char *name, const QByteArray &json)
{
    return std::string("event: ") + name + "\ndata: " + json.toStdString() + "\n\n";
}

void registerRewriteRoutes(Server &server, std::shared_ptr<const RewriteEngine> engine)
{
    server.http().Get("/v1/health", [&server](const httplib::Request &request, httplib::Response &response) {
        const std::optional<Fault> fault = server.faultFor(request);
        if (fault && fault->kind == Fault::Kind::setCookie)
            response.set_header("Set-Cookie", "tovrik_probe=must-not-come-back; Path=/; HttpOnly");
        response.status = 200;
    });
    server.http().Post("/v1/rewrite",
                       [&server, engine](const httplib::Request &request, httplib::Response &response) {
                           rewrite(server, *engine, request, response);
                       });
}
