#include "server/RewriteReply.h"

#include "server/RewriteRoutes.h"
#include "server/Server.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

qint64 millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string errorEvent(const std::string &code)
{
    return serverSentEvent("error", compact({{"code", QString::fromStdString(code)}}));
}

// Codes that only the stream can carry; every other failure before the first piece is told by
// the status and the error body, so that the client sees which one it was.
bool isStreamOnlyCode(const std::string &code)
{
    return code == "empty" || code == "truncated";
}

void logReply(int status)
{
    Server::logRequest("POST", "/v1/rewrite", status);
}

} // namespace

RewriteReply::RewriteReply(const Server &server, std::optional<Fault> fault, std::unique_ptr<EngineRun> run)
    : server(server), fault(std::move(fault)), run(std::move(run))
{
}

void RewriteReply::start(std::function<void()> wake)
{
    if (run)
        run->setWake(std::move(wake));
}

DeferredReply::Head RewriteReply::streamHead() const
{
    Head head;
    head.headers = {{"Content-Type", "text/event-stream"}, {"Cache-Control", "no-cache"}};
    if (faultKind() == Fault::Kind::setCookie)
        head.headers.emplace_back("Set-Cookie", "tovrik_probe=must-not-come-back; Path=/; HttpOnly");
    return head;
}

// Headers out, then silence until the client gives up (its connection closes), the server stops,
// or the stall runs out. Which one it was goes to the log: a test that sees its stall end early
// can tell who ended it.
DeferredReply::Pulled RewriteReply::pullStall()
{
    Pulled out;
    if (!headGiven) {
        headGiven = true;
        out.head = streamHead();
        logReply(200);
    }
    if (!finished && Clock::now() - started > std::chrono::duration<double>(server.options().stallSeconds)) {
        endStall("the stall ran out");
        out.state = Pulled::State::cut;
    }
    return out;
}

void RewriteReply::endStall(const char *why)
{
    finished = true;
    std::fprintf(stderr, "stalled reply ended after %lld ms: %s\n",
                 static_cast<long long>(millisecondsSince(started)), why);
}

DeferredReply::Pulled RewriteReply::pull()
{
    if (faultKind() == Fault::Kind::stall || !run)
        return pullStall();
    Pulled out;
    while (!finished && out.state == Pulled::State::more) {
        if (faultKind() == Fault::Kind::errorEvent && deltas >= 1) {
            finished = true;
            out.body += errorEvent(*fault->code);
            break;
        }
        std::optional<EngineRun::Event> event = run->next(std::chrono::milliseconds(0));
        if (!event)
            return out;
        if (!headGiven) {
            headGiven = true;
            if (event->kind == EngineRun::Event::Kind::error && !isStreamOnlyCode(event->error.code)) {
                finished = true;
                Head head;
                head.status = event->error.status;
                head.headers = {{"Content-Type", "application/json"}};
                head.wholeBody = Server::errorBody(event->error.code, "the model failed");
                out.head = std::move(head);
                logReply(event->error.status);
                break;
            }
            out.head = streamHead();
            logReply(200);
        }
        take(*event, out);
    }
    if (finished && out.state == Pulled::State::more)
        out.state = Pulled::State::finished;
    return out;
}

// One event of the engine into the stream.
void RewriteReply::take(EngineRun::Event &event, Pulled &out)
{
    using Kind = Fault::Kind;
    switch (event.kind) {
    case EngineRun::Event::Kind::delta:
        if (event.text.isEmpty())
            return;
        if (!firstByteMs)
            firstByteMs = millisecondsSince(started);
        ++deltas;
        out.body += serverSentEvent("delta", compact({{"text", event.text}}));
        // A dropped reply closes the connection mid-stream, without "done".
        if (faultKind() == Kind::drop) {
            finished = true;
            out.state = Pulled::State::cut;
        }
        return;
    case EngineRun::Event::Kind::done: {
        finished = true;
        if (faultKind() == Kind::errorEvent) {
            out.body += errorEvent(*fault->code);
            return;
        }
        // The model produced nothing: said in the stream, as the model's own failures are.
        if (deltas == 0) {
            out.body += errorEvent("empty");
            return;
        }
        QJsonObject done;
        const auto put = [&](const char *key, std::optional<qint64> value) {
            if (value)
                done.insert(QLatin1String(key), *value);
        };
        put("inputTokens", event.done.inputTokens);
        put("outputTokens", event.done.outputTokens);
        // An engine that cannot time its model is timed here, from the request to its first piece
        // and to its end.
        put("upstreamFirstByteMs",
            event.done.upstreamFirstByteMs ? event.done.upstreamFirstByteMs : firstByteMs);
        put("upstreamMs",
            event.done.upstreamMs ? event.done.upstreamMs : std::optional(millisecondsSince(started)));
        out.body += serverSentEvent("done", compact(done));
        return;
    }
    case EngineRun::Event::Kind::error:
        finished = true;
        out.body += errorEvent(event.error.code);
        return;
    }
}

void RewriteReply::abandon(bool serverStopping)
{
    if (run)
        run->cancel();
    if (!finished && faultKind() == Fault::Kind::stall)
        endStall(serverStopping ? "the server is stopping" : "the connection closed");
    finished = true;
}
