#include "server/engines/UpstreamEngine.h"

#include "server/engines/Prompts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <httplib.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

qint64 millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The "data" payloads of a server-sent event stream, fed in chunks as they arrive.
class DataLines
{
public:
    static constexpr size_t maxLine = 1 << 20;

    // Appends a chunk; calls `onData` for each completed event's data. False when a line grew
    // past the bound or `onData` asked to stop.
    template<typename F> bool feed(const char *bytes, size_t size, F &&onData)
    {
        buffer.append(bytes, size);
        size_t start = 0;
        for (size_t end; (end = buffer.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string_view line(buffer.data() + start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!handle(line, onData))
                return false;
        }
        buffer.erase(0, start);
        return buffer.size() <= maxLine;
    }

    template<typename F> bool finish(F &&onData)
    {
        if (!buffer.empty() && !handle(std::exchange(buffer, {}), onData))
            return false;
        return handle({}, onData);
    }

private:
    template<typename F> bool handle(std::string_view line, F &&onData)
    {
        if (line.empty()) {
            if (!pending)
                return true;
            std::string payload = std::exchange(data, {});
            pending = false;
            return onData(payload);
        }
        if (line.substr(0, 5) != "data:")
            return true; // comments, "event", "id", "retry"
        line.remove_prefix(5);
        if (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        if (pending)
            data += '\n';
        data += line;
        pending = true;
        return true;
    }

    std::string buffer;
    std::string data;
    bool pending = false;
};

// Whether an upstream's refusal says the prompt did not fit the model's context.
bool saysTooLong(int status, const QJsonObject &error)
{
    if (status == 413)
        return true;
    const QString words = (error.value("code").toString() + ' ' + error.value("type").toString() + ' ' +
                           error.value("message").toString())
                              .toLower();
    return words.contains("context_length") || words.contains("context length") ||
           words.contains("context size") || words.contains("context_size") || words.contains("too long") ||
           words.contains("maximum context");
}

// The "error" object of an upstream's error body, when it has one.
QJsonObject errorObjectOf(const std::string &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    const QJsonValue error = document.object().value("error");
    if (error.isObject())
        return error.toObject();
    if (error.isString())
        return {{"message", error.toString()}};
    return {};
}

// A short description for the log: the status and the error's code and type, not its message,
// which some servers fill with parts of the prompt.
std::string describe(int status, const QJsonObject &error)
{
    std::string text = "the upstream answered " + std::to_string(status);
    for (const char *key : {"code", "type"}) {
        const QJsonValue value = error.value(QLatin1String(key));
        if (value.isString() && !value.toString().isEmpty())
            text += std::string(" ") + key + "=" + value.toString().left(80).toStdString();
    }
    return text;
}

EngineError failureForStatus(int status, const std::string &body)
{
    const QJsonObject error = errorObjectOf(body);
    const std::string message = describe(status, error);
    if (status == 429)
        return {"rate_limited", 429, message};
    if (saysTooLong(status, error) && status >= 400 && status < 500)
        return {"too_long", 413, message};
    return {"upstream", 502, message};
}

} // namespace

std::expected<UpstreamEngine, std::string> UpstreamEngine::create(UpstreamSettings settings)
{
    const QUrl url(QString::fromStdString(settings.baseUrl), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
        return std::unexpected("the upstream URL must be http:// or https:// with a host");
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::unexpected("the upstream URL must hold no user, query or fragment (the key goes in a "
                               "file or an environment variable)");
    if (settings.timeoutSeconds <= 0 || settings.totalSeconds <= 0)
        return std::unexpected("the upstream time limits must be positive");
    UpstreamEngine engine(std::move(settings));
    const int port = url.port(scheme == "https" ? 443 : 80);
    const QString host = url.host().contains(':') ? '[' + url.host() + ']' : url.host();
    engine.origin = QStringLiteral("%1://%2:%3").arg(scheme, host).arg(port).toStdString();
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith('/'))
        path += '/';
    engine.path = (path + "chat/completions").toStdString();
    return engine;
}

std::string UpstreamEngine::requestBody(const RewriteRequest &request) const
{
    const ChatPrompt prompt = Prompts::forRequest(request);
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
    const auto timeout = std::chrono::duration<double>(settings.timeoutSeconds);
    client.set_connection_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    client.set_read_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
    client.set_write_timeout(std::chrono::duration_cast<std::chrono::microseconds>(timeout));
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
    int status = 0;
    std::string errorBody;
    std::optional<qint64> firstByteMs;
    EngineDone done;
    std::optional<EngineError> failure; // from the stream itself
    bool sawDone = false;               // "[DONE]" or a finish reason
    bool overTime = false;
    bool clientGone = false;
    DataLines lines;

    const auto onData = [&](const std::string &payload) {
        if (payload == "[DONE]") {
            sawDone = true;
            return true;
        }
        const QJsonObject chunk = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
        if (chunk.isEmpty())
            return true; // not JSON: keep-alive noise of some servers
        if (chunk.contains("error")) {
            const QJsonObject error = errorObjectOf(payload);
            failure = saysTooLong(0, error) ? EngineError{"too_long", 413, describe(200, error)}
                                            : EngineError{"upstream", 502, describe(200, error)};
            return false;
        }
        const QJsonObject usage = chunk.value("usage").toObject();
        if (usage.value("prompt_tokens").isDouble())
            done.inputTokens = usage.value("prompt_tokens").toInteger();
        if (usage.value("completion_tokens").isDouble())
            done.outputTokens = usage.value("completion_tokens").toInteger();
        const QJsonObject choice = chunk.value("choices").toArray().first().toObject();
        const QJsonObject delta = choice.value("delta").toObject();
        if (delta.value("refusal").isString() && !delta.value("refusal").toString().isEmpty()) {
            failure = EngineError{"upstream", 502, "the model refused"};
            return false;
        }
        const QString content = delta.value("content").toString();
        if (!content.isEmpty() && !output.delta(content)) {
            clientGone = true;
            return false;
        }
        const QString finish = choice.value("finish_reason").toString();
        if (finish == "length") {
            failure = EngineError{"truncated", 502, "the model hit its output limit"};
            return false;
        }
        if (finish == "content_filter") {
            failure = EngineError{"upstream", 502, "the upstream filtered the reply"};
            return false;
        }
        if (!finish.isEmpty())
            sawDone = true;
        return true;
    };

    upstream.response_handler = [&](const httplib::Response &response) {
        status = response.status;
        return true;
    };
    upstream.content_receiver = [&](const char *bytes, size_t size, uint64_t, uint64_t) {
        if (!firstByteMs)
            firstByteMs = millisecondsSince(started);
        if (Clock::now() > deadline) {
            overTime = true;
            return false;
        }
        if (output.cancelled()) {
            clientGone = true;
            return false;
        }
        if (status != 200) {
            // An error body: kept, within reason, to tell which failure it was.
            errorBody.append(
                bytes, std::min<size_t>(size, 64 * 1024 - std::min<size_t>(errorBody.size(), 64 * 1024)));
            return true;
        }
        return lines.feed(bytes, size, onData);
    };

    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    const bool sent = client.send(upstream, response, error);
    if (status == 200 && sent && !failure)
        lines.finish(onData);
    done.upstreamFirstByteMs = firstByteMs;
    done.upstreamMs = millisecondsSince(started);

    if (failure)
        return std::unexpected(*failure);
    if (clientGone)
        return std::unexpected(EngineError{"upstream", 502, "the client went away"});
    if (overTime)
        return std::unexpected(EngineError{"upstream", 504, "the upstream took too long"});
    if (!sent && status == 0) {
        const bool timedOut =
            error == httplib::Error::ConnectionTimeout ||
            (error == httplib::Error::Read &&
             Clock::now() - started >= std::chrono::duration_cast<Clock::duration>(timeout));
        return std::unexpected(EngineError{"upstream", timedOut ? 504 : 502,
                                           (timedOut ? "the upstream timed out: " : "the upstream failed: ") +
                                               httplib::to_string(error)});
    }
    if (status != 200)
        return std::unexpected(failureForStatus(status, errorBody));
    if (!sent || !sawDone) {
        const bool timedOut = error == httplib::Error::Read;
        return std::unexpected(EngineError{"upstream", timedOut ? 504 : 502,
                                           timedOut ? "the upstream went silent mid-reply"
                                                    : "the upstream's stream ended early"});
    }
    return done;
}
