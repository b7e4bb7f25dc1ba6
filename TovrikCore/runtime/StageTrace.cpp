/*
 * Logs one stage mark with its monotonic time.
 */
#include "TovrikCore/runtime/StageTrace.h"

#include <ctime>

Q_LOGGING_CATEGORY(lcStage, "app.tovrik.Tovrik.stage", QtInfoMsg)

namespace StageTrace {

void write(const char *stage)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Nanoseconds are cut, not rounded: 1999 prints as .000001.
    qCDebug(lcStage, "stage %s at %lld.%06ld", stage, static_cast<long long>(now.tv_sec), now.tv_nsec / 1000);
}

} // namespace StageTrace
