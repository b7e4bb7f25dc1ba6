#include "TovrikCore/metrics/ClientMetricEvent.h"

#include "TovrikCore/model/Rewrite.h"

#include <algorithm>

ClientMetricEvent ClientMetricEvent::rewrite(RewriteKind kind, RewriteOutcome outcome,
                                             std::chrono::nanoseconds duration)
{
    // duration_cast truncates toward zero, so 1.9 ms is 1 ms and -0.5 ms is 0.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return {RewriteEvent{kind, outcome, std::clamp<qint64>(ms, 0, maxDurationMs)}};
}

ClientMetricEvent::RewriteKind ClientMetricEvent::rewriteKind(const Rewrite &rewrite)
{
    switch (rewrite.kind()) {
    case Rewrite::Kind::translate:
        return RewriteKind::translate;
    case Rewrite::Kind::translateInto:
        return RewriteKind::translateInto;
    case Rewrite::Kind::restyle:
        return RewriteKind::restyle;
    case Rewrite::Kind::correct:
        break;
    }
    return RewriteKind::correct;
}
