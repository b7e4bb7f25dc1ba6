#include "server/RewriteRoutes.h"

#include "server/Server.h"
#include "server/engines/EngineRun.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// What a 200 reply sends: the engine's events as they come, with the fault of the request acted
// out on top.
struct Stream
{
    std::unique_ptr<EngineRun> run;
    std::optional<EngineRun::Event> pending; // taken from the run before the status was chosen
    Clock::time_point started;
    std::optional<qint64> firstByteMs;
    std::optional<Fault> fault;
    double stallSeconds = 0;
    const Server *server = nullptr;
    qint64 deltas = 0; // non-empty pieces sent
    bool finished = false;
};

bool write(httplib::DataSink &sink, const std::string &event)
{
    return sink.write(event.data(), event.size());
}

qint64 millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

QJsonObject doneObject(const EngineDone &done, const Stream &stream)
{
    QJsonObject object;
    const auto put = [&](const char *key, std::optional<qint64> value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    put("inputTokens", done.inputTokens);
    put("outputTokens", done.outputTokens);
    // An engine that cannot time its model is timed here, from the request to its first piece and
    // to its end.
    put("upstreamFirstByteMs", done.upstreamFirstByteMs ? done.upstreamFirstByteMs : stream.firstByteMs);
    put("upstreamMs", done.upstreamMs ? done.upstreamMs : std::optional(millisecondsSince(stream.started)));
    return object;
}

// Called by the server for each chunk: one event per call, so the reply really streams.
bool provide(Stream &stream, httplib::DataSink &sink)
{
    using Kind = Fault::Kind;
    const Kind fault = stream.fault ? stream.fault->kind : Kind::none;
    if (fault == Kind::stall) {
        // Headers are out; hold the connection silently until the client gives up (the gate
        // sees the closed socket), the server stops, or the stall runs out. Which one it was goes
        // to the log: a test that sees its stall end early can tell who ended it.
        const char *ended = nullptr;
        if (!sink.is_writable())
            ended = "the connection closed";
        else if (stream.server->isStopping())
            ended = "the server is stopping";
        else if (Clock::now() - stream.started > std::chrono::duration<double>(stream.stallSeconds))
            ended = "the stall ran out";
        if (ended) {
            std::fprintf(stderr, "stalled reply ended after %lld ms: %s\n",
                         static_cast<long long>(millisecondsSince(stream.started)), ended);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return true;
    }
    if (stream.finished) {
        sink.done();
        return true;
    }
    if (fault == Kind::errorEvent && stream.deltas >= 1) {
        stream.finished = true;
        return write(
            sink, serverSentEvent("error", compact({{"code", QString::fromStdString(*stream.fault->code)}})));
    }
    std::optional<EngineRun::Event> event = std::exchange(stream.pending, std::nullopt);
    if (!event)
        event = stream.run->next(std::chrono::milliseconds(100));
    if (!event) {
        // Nothing yet: the server asks again, and notices meanwhile when the client has gone.
        return !stream.server->isStopping();
    }
    switch (event->kind) {
    case EngineRun::Event::Kind::delta:
        if (event->text.isEmpty())
            return true;
        if (!stream.firstByteMs)
            stream.firstByteMs = millisecondsSince(stream.started);
        ++stream.deltas;
        if (!write(sink, serverSentEvent("delta", compact({{"text", event->text}}))))
            return false;
        // A dropped reply closes the connection mid-stream, without "done".
        return fault != Kind::drop;
    case EngineRun::Event::Kind::done:
        stream.finished = true;
        if (fault == Kind::errorEvent)
            return write(
                sink,
                serverSentEvent("error", compact({{"code", QString::fromStdString(*stream.fault->code)}})));
        // The model produced nothing: said in the stream, as the model's own failures are.
        if (stream.deltas == 0)
            return write(sink, serverSentEvent("error", compact({{"code", "empty"}})));
        return write(sink, serverSentEvent("done", compact(doneObject(event->done, stream))));
    case EngineRun::Event::Kind::error:
        stream.finished = true;
        return write(
            sink, serverSentEvent("error", compact({{"code", QString::fromStdString(event->error.code)}})));
    }
    return false;
}

// Codes that only the stream can carry; every other failure before the first piece is told by
// the status and the error body, so that the client sees which one it was.
bool isStreamOnlyCode(const std::string &code)
{
    return code == "empty" || code == "truncated";
}

void rewrite(Server &server, const std::shared_ptr<const RewriteEngine> &engine,
             const httplib::Request &request, httplib::Response &response)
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
    stream->fault = fault;
    stream->stallSeconds = server.options().stallSeconds;
    stream->server = &server;
    if (!(fault && fault->kind == Kind::stall)) {
        stream->run = EngineRun::start(engine, std::move(*parsed));
        while (!stream->pending && !server.isStopping())
            stream->pending = stream->run->next(std::chrono::milliseconds(100));
        if (!stream->pending)
            return Server::sendError(response, 503, std::string("upstream"), "the server is stopping");
        const EngineRun::Event &first = *stream->pending;
        if (first.kind == EngineRun::Event::Kind::error && !isStreamOnlyCode(first.error.code))
            return Server::sendError(response, first.error.status, first.error.code, "the model failed");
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
                           rewrite(server, engine, request, response);
                       });
}
