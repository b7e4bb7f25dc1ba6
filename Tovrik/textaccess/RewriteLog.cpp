/*
 * Defines the logging category that files including the header write to.
 */
#include "Tovrik/textaccess/RewriteLog.h"

Q_LOGGING_CATEGORY(lcRewrite, "app.tovrik.Tovrik.rewrite")
