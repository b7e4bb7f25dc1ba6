/*
 * Turns a failure count and the time of the latest failure into the seconds still to wait.
 */
#include "server/account/SignInLimits.h"

#include <algorithm>
#include <cmath>

double SignInLimits::holdLeft(Failures failures, int freeFailures, double now) const
{
    if (failures.count < freeFailures)
        return 0;
    // With the default times and 5 free failures, 5 failures hold for 30 s, 7 for 120 s, and 9 for
    // 480 s cut to 300 s.
    const double hold = std::min(firstHold * std::exp2(failures.count - freeFailures), window);
    return std::max(0.0, failures.latest + hold - now);
}
