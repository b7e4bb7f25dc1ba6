#pragma once

#include <QLoggingCategory>

// The log of what each job did and why ("app.tovrik.Tovrik.rewrite"): the gesture, the copy, the
// put-back, and why a gesture started no job.
Q_DECLARE_LOGGING_CATEGORY(lcRewrite)
