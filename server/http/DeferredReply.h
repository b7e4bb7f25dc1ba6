#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A reply made somewhere else that may keep its client waiting for seconds before its first byte
// (a model that thinks, then streams). The gate's front thread writes it out as it comes, so a
// waiting reply costs a socket and a little memory, never a worker thread.
class DeferredReply
{
public:
    struct Head
    {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers; // Content-Type among them
        // A reply that is whole at once (an error body) goes out with its length; without it the
        // body streams in chunks.
        std::optional<std::string> wholeBody;
    };

    // What one pull yields; any part may be empty.
    struct Pulled
    {
        enum class State {
            more,     // ask again when woken
            finished, // the body is complete
            cut,      // close the connection after what is here, leaving the body unfinished
        };
        std::optional<Head> head; // exactly once, before any body
        std::string body;
        State state = State::more;
    };

    virtual ~DeferredReply() = default;

    // Called once, on the front thread, before the first pull. `wake` may be called from any
    // thread whenever pull() has something new, until abandon() has returned.
    virtual void start(std::function<void()> wake) = 0;
    // On the front thread: after a wake, and now and then without one (for the reply's own time
    // limits).
    virtual Pulled pull() = 0;
    // The client left, its connection failed, or the server stops: nothing more is pulled. After
    // it returns, `wake` is not called again.
    virtual void abandon(bool serverStopping) = 0;
};
