#pragma once

#include "server/RewriteEngine.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// An upstream's chat-completions reply, read as it arrives but apart from the connection that
// brings it: first the HTTP status, then the body in whatever chunks it came in. A 200 is an
// event stream: each content piece goes to the output, the usage is kept, and an error, a refusal
// or a cut-off inside the stream ends it as a failure. Any other status keeps a bounded part of
// its body, which tells what the failure was.
class UpstreamReply
{
public:
    // The longest line of the event stream; a longer one ends the reply.
    static constexpr size_t maxLine = 1 << 20;
    // How much of an error body is kept.
    static constexpr size_t maxErrorBody = 64 * 1024;

    explicit UpstreamReply(RewriteOutput &output) : output(output) {}

    void setStatus(int status) { httpStatus = status; }
    int status() const { return httpStatus; }

    // One chunk of the body. False when reading should stop: the stream failed, the output
    // wants no more, or a line grew past the bound.
    bool feed(const char *bytes, size_t size);
    // The body came whole: an event left without its closing blank line still counts.
    void finish();

    // Why the stream itself failed, when it did.
    const std::optional<EngineError> &failure() const { return streamFailure; }
    // The output wanted no more.
    bool outputGone() const { return gone; }
    // The stream said it was done ("[DONE]" or a finish reason).
    bool complete() const { return sawDone; }
    // The token counts the stream reported.
    const EngineDone &usage() const { return counted; }
    // What a reply whose status is not 200 comes to.
    EngineError statusFailure() const;

private:
    bool line(std::string_view text);
    bool event(const std::string &payload);

    RewriteOutput &output;
    int httpStatus = 0;
    std::string unfinished; // the stream's line still without its end
    std::string eventData;  // the "data" lines of the current event
    bool eventPending = false;
    std::string errorBody;
    EngineDone counted;
    std::optional<EngineError> streamFailure;
    bool sawDone = false;
    bool gone = false;
};
