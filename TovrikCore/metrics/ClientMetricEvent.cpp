#include "TovrikCore/metrics/ClientMetricEvent.h"

#include <algorithm>

ClientMetricEvent ClientMetricEvent::rewrite(RewriteKind kind, RewriteOutcome outcome,
                                             std::chrono::nanoseconds duration)
{
    // duration_cast truncates toward zero, so 1.9 ms is 1 ms and -0.5 ms is 0.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return {RewriteEvent{kind, outcome, std::clamp<qint64>(ms, 0, maxDurationMs)}};
}
