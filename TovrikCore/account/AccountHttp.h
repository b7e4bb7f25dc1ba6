#pragma once

#include "TovrikCore/net/ExpectedTask.h"
#include "TovrikCore/net/HttpSession.h"
#include "TovrikCore/net/NetworkError.h"

#include <QCoro/QCoroTask>

#include <expected>
#include <functional>

// Performs one account request: the whole reply, or the network's failure when there is none.
// Every status is a reply, 0 included; what it means is the caller's choice.
using AccountTransport = std::function<QCoro::Task<std::expected<HttpResponse, NetworkError>>(HttpRequest)>;

// The transport over the program's one HTTP session (or `session`, for tests).
AccountTransport sessionTransport(HttpSession *session = nullptr);
