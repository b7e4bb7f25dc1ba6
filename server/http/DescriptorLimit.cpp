#include "server/http/DescriptorLimit.h"

#include <sys/resource.h>

#include <algorithm>

namespace {

// Listening socket, wake-ups, dictionaries, logs and the pipes of the offline engine's children.
constexpr rlim_t reserve = 256;

} // namespace

std::size_t raiseDescriptorLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    const rlim_t usable = limit.rlim_cur == RLIM_INFINITY ? rlim_t(1) << 20 : limit.rlim_cur;
    return usable > reserve ? std::size_t((usable - reserve) / 2) : 1;
}
