#pragma once

#include <cstdint>
#include <optional>

// Turns X server timestamps (milliseconds, 32 bits, wrapping every 49.7 days, on the server's own
// clock) into seconds on our monotonic clock. The offset between the two clocks is learnt from the
// events themselves: an event is received after it happened, so the smallest observed difference
// between receipt and server time is the closest estimate of the offset.
//
// The times of one gesture must stay on one scale: a press that reached a busy program late, with
// its release right behind it, would otherwise teach a smaller offset between the two and turn a
// held key into a tap. So while the caller says input is held, a better estimate is only noted,
// and it takes effect with the first event after everything was let go.
class ServerClock
{
public:
    // `serverMs` the event's server time, `receivedAt` our monotonic time when it arrived; `held`
    // whether a key or button was down before this event (the estimate in use is kept then).
    double toUptime(std::uint32_t serverMs, double receivedAt, bool held = false);

    // An estimate older than this is not trusted to be below later events' delays (a server
    // whose clock was stepped, a machine that slept): a difference this much larger than the
    // estimate starts a new one.
    static constexpr double maxDelay = 5.0;

private:
    std::optional<std::uint32_t> m_offsetMs;  // (received - server) mod 2^32, the estimate in use
    std::optional<std::uint32_t> m_fastestMs; // the smallest difference seen, in use once nothing is held
};
