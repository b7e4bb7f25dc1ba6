/*
 * Checks the upstream's settings once, then for each rewrite posts one streaming chat request and
 * boils the outcome down to usage and timings or a single error. create() splits the base URL into
 * the origin the HTTP client connects to and the path it posts to, and rewrite() only reads them.
 * Client, request and UpstreamReply live for one call, so calls share nothing that changes. While
 * send() runs, the response handler passes on the status and the receiver then feeds the body; the
 * verdict comes after send() returns.
 */
#include "server/engines/UpstreamEngine.h"

#include "server/engines/Prompts.h"
#include "server/engines/UpstreamReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps the result right when the wall clock is set; fractions are cut off, so
// 1.9 ms gives 1.
qint64 millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

std::expected<UpstreamEngine, std::string> UpstreamEngine::create(UpstreamSettings settings)
{
    // StrictMode makes a malformed URL invalid, where the default mode would quietly repair it.
    const QUrl url(QString::fromStdString(settings.baseUrl), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return std::unexpected("the upstream URL must be http:// or https:// with a host");
    // The origin and path below are built from scheme, host, port and path alone, so these parts
    // would otherwise vanish without a word.
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::unexpected("the upstream URL must hold no user, query or fragment (the key goes in a "
                               "file or an environment variable)");
    if (settings.timeoutSeconds <= 0 || settings.totalSeconds <= 0)
        return std::unexpected("the upstream time limits must be positive");
    UpstreamEngine engine(std::move(settings));
    const int port = url.port(scheme == "https" ? 443 : 80);
    const QString host = url.host().contains(':') ? '[' + url.host() + ']' : url.host();
    engine.origin = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port).toStdString();
    // The path goes into the request as it is, so its percent escapes are kept. "/v1" and "/v1/"
    // both end as "/v1/chat/completions", an empty path as "/chat/completions".
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith('/'))
        path += '/';
    engine.path = (path + "chat/completions").toStdString();
    return engine;
}

std::string UpstreamEngine::requestBody(const RewriteRequest &request) const
{
    const ChatPrompt prompt = Prompts::forRequest(request);
    // "include_usage" asks for the token counts in a streamed reply; UpstreamReply picks them out
    // of whichever chunk brings them.
    QJsonObject body{
        {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", prompt.system}},
                                QJsonObject{{"role", "user"}, {"content", prompt.user}}}},
        {"stream", true},
        {"stream_options", QJsonObject{{"include_usage", true}}},
    };
    if (!settings.model.empty())
        body.insert("model", QString::fromStdString(settings.model));
    return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

std::expected<EngineDone, EngineError> UpstreamEngine::rewrite(const RewriteRequest &request,
                                                               RewriteOutput &output) const
{
    httplib::Client client(origin);
    // Kept as a double until the casts to microseconds, so a fraction counts: 0.5 becomes 500000.
    const auto timeout = std::chrono::duration<double>(settings.timeoutSeconds);
    client.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    client.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    client.set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    // A redirect is left as a plain status other than 200 and ends as a status failure; the prompt
    // and the key go to no other host.
    client.set_follow_location(false);
    client.set_keep_alive(false);
    client.enable_server_certificate_verification(true);

    httplib::Request upstream;
    upstream.method = "POST";
    upstream.path = path;
    upstream.body = requestBody(request);
    upstream.set_header("Content-Type", "application/json");
    upstream.set_header("Accept", "text/event-stream");
    if (!settings.apiKey.empty())
        upstream.set_header("Authorization", "Bearer " + settings.apiKey);

    const Clock::time_point started = Clock::now();
    const auto deadline = started + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(settings.totalSeconds));
    std::optional<qint64> firstByteMs;
    bool overTime = false;
    bool clientGone = false;
    UpstreamReply reply(output);
    // Runs once the headers are in and before any body bytes. feed() needs the status by then to
    // tell an event stream from an error body.
    upstream.response_handler = [&](const httplib::Response &response) {
        reply.setStatus(response.status);
        return true;
    };
    upstream.content_receiver = [&](const char *bytes, size_t size, uint64_t, uint64_t) {
        if (!firstByteMs)
            firstByteMs = millisecondsSince(started);
        // Tested as bytes arrive and before they are fed, so a late chunk adds nothing to the
        // output. Between chunks the read timeout bounds the wait.
        if (Clock::now() > deadline) {
            overTime = true;
            return false;
        }
        // Chunks without content never reach output.delta(), so asking here also notices a
        // cancelled request while the model sends only such chunks.
        if (output.cancelled()) {
            clientGone = true;
            return false;
        }
        return reply.feed(bytes, size);
    };

    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const bool sent = client.send(upstream, response, error);
    // Only a body that came whole may have its last line taken as complete; after a broken
    // transfer that line could be half an event.
    if (sent)
        reply.finish();
    EngineDone done = reply.usage();
    done.upstreamFirstByteMs = firstByteMs;
    done.upstreamMs = millisecondsSince(started);

    // A receiver that returns false makes send() fail too, so `sent` cannot tell the causes apart.
    // What the reply and the receiver recorded is therefore looked at before the transport error.
    if (reply.failure())
        return std::unexpected(*reply.failure());
    if (clientGone || reply.outputGone())
        return std::unexpected(EngineError{"upstream", 502, "the client went away"});
    if (overTime)
        return std::unexpected(EngineError{"upstream", 504, "the upstream took too long"});
    // Status 0 means the response handler never ran: the failure came before any reply headers.
    if (!sent && reply.status() == 0) {
        // httplib reports Read both for silence and for a closed connection, so the elapsed time
        // decides: with a 30 s timeout, a Read error after 2 s gives 502, after 30 s 504.
        const bool timedOut =
            error == httplib::Error::ConnectionTimeout ||
            (error == httplib::Error::Read &&
             Clock::now() - started >= std::chrono::duration_cast<Clock::duration>(timeout));
        return std::unexpected(EngineError{"upstream", timedOut ? 504 : 502,
                                           (timedOut ? "the upstream timed out: " : "the upstream failed: ") +
                                               httplib::to_string(error)});
    }
    if (reply.status() != 200)
        return std::unexpected(reply.statusFailure());
    // A 200 counts as success only when the transfer ended well and the stream itself said it was
    // done. A line past UpstreamReply::maxLine also lands here, since it stops the transfer
    // without recording a failure.
    if (!sent || !reply.complete()) {
        const bool timedOut = error == httplib::Error::Read;
        return std::unexpected(EngineError{"upstream", timedOut ? 504 : 502,
                                           timedOut ? "the upstream went silent mid-reply"
                                                    : "the upstream's stream ended early"});
    }
    return done;
}
