#include "Tovrik/desktop/x11/ServerClock.h"

#include <cmath>

namespace {

// Signed comparison of wrapped values: negative when `a` is below `b`.
std::int32_t wrappedDifference(std::uint32_t a, std::uint32_t b)
{
    return std::int32_t(a - b);
}

} // namespace

double ServerClock::toUptime(std::uint32_t serverMs, double receivedAt, bool held)
{
    const auto receivedMs = std::uint32_t(std::llround(receivedAt * 1000.0) & 0xFFFFFFFF);
    const std::uint32_t difference = receivedMs - serverMs; // wraps like the server clock
    const auto maxDelayMs = std::int32_t(maxDelay * 1000.0);
    // "Smaller" means the event came through faster.
    if (!m_fastestMs || wrappedDifference(difference, *m_fastestMs) < 0 ||
        wrappedDifference(difference, *m_fastestMs) > maxDelayMs)
        m_fastestMs = difference;
    // A server clock stepped far off is followed at once, held or not: its times would make no
    // sense on the old scale.
    if (!m_offsetMs || !held || wrappedDifference(difference, *m_offsetMs) > maxDelayMs ||
        wrappedDifference(difference, *m_offsetMs) < -maxDelayMs)
        m_offsetMs = m_fastestMs;
    const double delay = double(wrappedDifference(difference, *m_offsetMs)) / 1000.0;
    return receivedAt - delay;
}
