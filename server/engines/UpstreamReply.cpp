/*
 * Turns body bytes into output deltas, token counts and at most one stream failure, in three
 * steps: feed() cuts the bytes into lines, line() gathers "data" lines into events, and event()
 * reads each event's JSON. A false from event() passes up through line() and feed() to stop the
 * transfer, with the reason left in the members. The status must be set before the first feed(),
 * since it decides whether bytes are parsed or kept for statusFailure(). finish() belongs after
 * the last chunk of a whole body.
 */
#include "server/engines/UpstreamReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace {

// Whether an upstream's refusal says the prompt did not fit the model's context.
bool saysTooLong(int status, const QJsonObject &error)
{
    if (status == 413)
        return true;
    // toString() gives an empty string for anything but a string, so a numeric code adds nothing.
    // Lower case lets "Maximum Context Length" match too.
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
    // A body that is not JSON, or was cut at maxErrorBody, parses to a null document; its object
    // is empty, and so is the result.
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    const QJsonValue error = document.object().value("error");
    if (error.isObject())
        return error.toObject();
    // Some servers send the error as a bare string. Wrapped as a message it can still be searched
    // by saysTooLong(), while describe() leaves it out.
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
        // Status 429 with the type "rate_limit" gives "the upstream answered 429 type=rate_limit".
        // The cut at 80 characters keeps a long value from flooding the log.
        if (value.isString() && !value.toString().isEmpty())
            text += std::string(" ") + key + "=" + value.toString().left(80).toStdString();
    }
    return text;
}

} // namespace

bool UpstreamReply::feed(const char *bytes, size_t size)
{
    if (httpStatus != 200) {
        // The inner min keeps the subtraction from wrapping below zero. With 65000 bytes kept, a
        // chunk of 1000 adds 536 and later ones add nothing, yet reading goes on so that the
        // transfer can end normally.
        errorBody.append(bytes, std::min(size, maxErrorBody - std::min(errorBody.size(), maxErrorBody)));
        return true;
    }
    unfinished.append(bytes, size);
    size_t start = 0;
    for (size_t end; (end = unfinished.find('\n', start)) != std::string::npos; start = end + 1) {
        // A view into `unfinished`, so the buffer must not change until the loop is over; the
        // handled lines are erased in one go afterwards. After a false they are still there, so
        // feed() must not be called again.
        std::string_view text(unfinished.data() + start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (!line(text))
            return false;
    }
    unfinished.erase(0, start);
    // What remains is a line without its end, and this keeps an upstream that never sends a
    // newline from filling the memory.
    return unfinished.size() <= maxLine;
}

void UpstreamReply::finish()
{
    if (httpStatus != 200 || streamFailure || gone)
        return;
    // The exchanged string lives until the whole condition is evaluated, so the view on it stays
    // valid. A last "data: [DONE]" without a newline becomes pending here, and the empty line
    // below delivers it.
    if (!unfinished.empty() && !line(std::exchange(unfinished, {})))
        return;
    line({});
}

bool UpstreamReply::line(std::string_view text)
{
    if (text.empty()) {
        // Blank lines with no data before them, as after a comment, deliver nothing.
        if (!eventPending)
            return true;
        // Data and flag are cleared before event() runs, so the next event starts empty.
        const std::string payload = std::exchange(eventData, {});
        eventPending = false;
        return event(payload);
    }
    if (text.substr(0, 5) != "data:")
        return true; // comments, "event", "id", "retry"
    text.remove_prefix(5);
    // The event-stream format drops just one space after the colon; further ones belong to the
    // data.
    if (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // Several "data" lines make one payload joined by newlines. The flag is tested, not the text,
    // because an empty first "data:" line counts as well.
    if (eventPending)
        eventData += '\n';
    eventData += text;
    eventPending = true;
    return true;
}

bool UpstreamReply::event(const std::string &payload)
{
    if (payload == "[DONE]") {
        sawDone = true;
        return true;
    }
    const QJsonObject chunk = QJsonDocument::fromJson(QByteArray::fromStdString(payload)).object();
    if (chunk.isEmpty())
        return true; // not JSON: keep-alive noise of some servers
    if (chunk.contains("error")) {
        const QJsonObject error = errorObjectOf(payload);
        // Status 0 leaves the decision to the error's words alone, while the log text names the
        // 200 that the reply really had.
        streamFailure = saysTooLong(0, error) ? EngineError{"too_long", 413, describe(200, error)}
                                              : EngineError{"upstream", 502, describe(200, error)};
        return false;
    }
    const QJsonObject usage = chunk.value("usage").toObject();
    // Many chunks carry no usage or a null one; the type test keeps them from overwriting counts
    // already read.
    if (usage.value("prompt_tokens").isDouble())
        counted.inputTokens = usage.value("prompt_tokens").toInteger();
    if (usage.value("completion_tokens").isDouble())
        counted.outputTokens = usage.value("completion_tokens").toInteger();
    // The chunk with the usage may have an empty "choices"; first() then gives an undefined value,
    // and every lookup below comes out empty.
    const QJsonObject choice = chunk.value("choices").toArray().first().toObject();
    const QJsonObject delta = choice.value("delta").toObject();
    if (delta.value("refusal").isString() && !delta.value("refusal").toString().isEmpty()) {
        streamFailure = EngineError{"upstream", 502, "the model refused"};
        return false;
    }
    // Sent before the finish reason is looked at, since one chunk may hold both. The output may
    // thus already have text when the reply fails as truncated.
    const QString content = delta.value("content").toString();
    if (!content.isEmpty() && !output.delta(content)) {
        gone = true;
        return false;
    }
    const QString finish = choice.value("finish_reason").toString();
    if (finish == "length") {
        streamFailure = EngineError{"truncated", 502, "the model hit its output limit"};
        return false;
    }
    if (finish == "content_filter") {
        streamFailure = EngineError{"upstream", 502, "the upstream filtered the reply"};
        return false;
    }
    // Any other reason, such as "stop", completes the reply, but reading goes on because the usage
    // can follow in a later chunk.
    if (!finish.isEmpty())
        sawDone = true;
    return true;
}

EngineError UpstreamReply::statusFailure() const
{
    const QJsonObject error = errorObjectOf(errorBody);
    const std::string message = describe(httpStatus, error);
    // Tested first, so a rate limit whose message mentions the context is still reported as a rate
    // limit.
    if (httpStatus == 429)
        return {"rate_limited", 429, message};
    // The wording counts only with a 4xx: a 500 that mentions "context size" stays an upstream
    // failure.
    if (saysTooLong(httpStatus, error) && httpStatus >= 400 && httpStatus < 500)
        return {"too_long", 413, message};
    return {"upstream", 502, message};
}
