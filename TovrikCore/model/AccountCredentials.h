#pragma once

#include "TovrikCore/net/NetworkError.h"

#include "TovrikCore/net/ExpectedTask.h"
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

// Why the account could not hand out an access token, as far as the text model tells the cases
// apart: no session, an HTTP failure of the token request (mapped like a model error), a network
// failure, or anything else (passed on as it is).
struct AccessTokenError
{
    enum class Kind {
        signedOut, // no session, or the session is no longer valid
        http,      // the token request was answered with `status` and the body's `code`
        network,   // the token request got no answer: `network` says why
        other,     // any other failure of the account; `description` says what
    };

    Kind kind = Kind::other;
    qint64 status = 0;
    std::optional<QString> code;
    NetworkError network;
    QString description;

    static AccessTokenError signedOut() { return make(Kind::signedOut); }
    static AccessTokenError http(qint64 status, std::optional<QString> code)
    {
        AccessTokenError error = make(Kind::http);
        error.status = status;
        error.code = std::move(code);
        return error;
    }
    static AccessTokenError networkFailure(NetworkError network)
    {
        AccessTokenError error = make(Kind::network);
        error.network = std::move(network);
        return error;
    }
    static AccessTokenError other(QString description)
    {
        AccessTokenError error = make(Kind::other);
        error.description = std::move(description);
        return error;
    }

    friend bool operator==(const AccessTokenError &, const AccessTokenError &) = default;

private:
    static AccessTokenError make(Kind kind)
    {
        AccessTokenError error;
        error.kind = kind;
        return error;
    }
};

// What the text model needs of the account: short-lived access tokens. The account implements
// it; the model holds it as its credentials and never sees the session token.
class AccessTokenSource
{
public:
    virtual ~AccessTokenSource() = default;

    // An access token with more than `minimumValidity` seconds left, from the cache or fetched.
    virtual QCoro::Task<std::expected<QString, AccessTokenError>> accessToken(double minimumValidity) = 0;

    // Drops the cached access token, so the next request fetches a fresh one (after a 401).
    virtual void forgetAccessToken() = 0;

    // Starts fetching a token ahead of need and returns at once; the outcome is not reported.
    virtual void prefetchAccessToken() = 0;
};
