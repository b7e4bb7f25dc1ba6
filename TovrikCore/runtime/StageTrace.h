#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStage)

// Marks on the main road of a job (the focus snapshot, the copy, the request, the write...), each
// stamped with the monotonic clock so a reader can tell how long every stage took. They are debug
// lines of the category "app.tovrik.Tovrik.stage", off unless logging rules turn them on
// (QT_LOGGING_RULES="app.tovrik.Tovrik.stage.debug=true"); off, a mark costs one flag test.
// The line reads "stage <name> at <seconds>", the seconds of CLOCK_MONOTONIC to the microsecond.
namespace StageTrace {

void write(const char *stage);

inline void mark(const char *stage)
{
    if (lcStage().isDebugEnabled())
        write(stage);
}

} // namespace StageTrace
