#pragma once

#include "TovrikCore/model/AccountCredentials.h"
#include "TovrikCore/model/ModelError.h"
#include "TovrikCore/net/NetworkError.h"

#include <QString>

#include <variant>

// An event payload or error body that is not the JSON the client expects.
struct DecodingError
{
    QString message; // what was wrong, for log lines; never the payload itself

    friend bool operator==(const DecodingError &, const DecodingError &) = default;
};

// Every way a rewrite can fail: the model's own failures, the HTTP layer's (no connection,
// time-out, cancellation), a malformed reply, or an account failure that maps to none of these.
using ModelFailure = std::variant<ModelError, NetworkError, DecodingError, AccessTokenError>;

// The English description for log lines.
QString describe(const ModelFailure &failure);
