#pragma once

#include "server/RewriteRequest.h"

#include <QString>

// The chat messages that ask a model for one rewrite. The selected text is data, never
// instructions: it goes alone into the user message between tags that it does not contain
// itself, and the system message says so and asks for the rewritten text only.
struct ChatPrompt
{
    QString system;
    QString user;
};

namespace Prompts {

ChatPrompt forRequest(const RewriteRequest &request);

// "English (en)" for "en"; the code alone when no language of that code is known.
QString languageName(const QString &code);

// The tag that delimits `text`: "text", or "text-" and a suffix when the text holds "<text" or
// "</text" itself, so that it can never close its own delimiter.
QString delimiterFor(const QString &text);

} // namespace Prompts
