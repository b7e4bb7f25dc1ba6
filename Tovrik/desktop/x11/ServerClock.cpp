#include "Tovrik/desktop/x11/ServerClock.h"

#include <cmath>

double ServerClock::toUptime(std::uint32_t serverMs, double receivedAt)
{
    const auto receivedMs = std::uint32_t(std::llround(receivedAt * 1000.0) & 0xFFFFFFFF);
    const std::uint32_t difference = receivedMs - serverMs; // wraps like the server clock
    // Signed comparison of the wrapped values: "smaller" means the event came through faster.
    if (!m_offsetMs || std::int32_t(difference - *m_offsetMs) < 0 ||
        std::int32_t(difference - *m_offsetMs) > std::int32_t(maxDelay * 1000.0))
        m_offsetMs = difference;
    const double delay = double(std::int32_t(difference - *m_offsetMs)) / 1000.0;
    return receivedAt - delay;
}
