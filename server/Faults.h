#pragma once

#include <optional>
#include <string>
#include <string_view>

// A misbehaviour the server acts out on request, so the client's handling of each can be tested
// against a real HTTP exchange. Chosen per request by the "X-Tovrik-Fault" header, or for every
// request by the --fault flag.
struct Fault
{
    enum class Kind {
        none,
        stall,            // 200 and the headers, then nothing until the client gives up
        drop,             // one "delta", then the connection closes without "done"
        unauthorizedOnce, // 401, then the next such request goes through
        nonJsonError,     // 500 with a body that is not JSON
        errorEvent,       // one "delta", then an "error" event with `code` ("upstream" by default)
        setCookie,        // a normal reply that also sets a cookie the client must never send back
        status,           // reply `status` with the error body naming `code` (no code when absent)
    };

    Fault(Kind kind = Kind::none, int status = 0, std::optional<std::string> code = std::nullopt)
        : kind(kind), status(status), code(std::move(code))
    {
    }

    Kind kind = Kind::none;
    int status = 0;
    std::optional<std::string> code;

    // "stall", "drop", "unauthorized-once", "non-json-error", "error-event", "error-event=CODE",
    // "set-cookie", "status=NNN" (an error body without a code) or "status=NNN:CODE". Anything else gives
    // none.
    static std::optional<Fault> parse(std::string_view text);

    friend bool operator==(const Fault &, const Fault &) = default;
};
