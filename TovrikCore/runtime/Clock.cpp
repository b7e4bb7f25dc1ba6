/*
 * Reads the system's clocks as seconds in a double, through one stateless object that callers
 * share.
 */
#include "TovrikCore/runtime/Clock.h"

#include <ctime>

namespace {

double secondsOf(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    // For example, 2 s and 500000000 ns give 2.5.
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

class SystemClock final : public Clock
{
public:
    double uptime() const override { return secondsOf(CLOCK_MONOTONIC); }
    double continuous() const override { return secondsOf(CLOCK_BOOTTIME); }
};

} // namespace

const Clock &Clock::system()
{
    static const SystemClock clock;
    return clock;
}
