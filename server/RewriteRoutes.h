#pragma once

#include "server/RewriteEngine.h"

#include <memory>

class Server;

// The text-model endpoints: "HEAD v1/health" and "POST v1/rewrite" (server-sent events).
void registerRewriteRoutes(Server &server, std::shared_ptr<const RewriteEngine> engine);

// The longest text, in UTF-16 units, a rewrite accepts; longer gives 413 "too_long".
inline constexpr qsizetype maxRewriteTextLength = 50'000;

// One server-sent event, its "event" line first so that a reader that drops empty lines still
// assigns every data line to the right event.
std::string serverSentEvent(const char *name, const QByteArray &json);
