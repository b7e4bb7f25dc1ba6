#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The JSON records the account reads. Decoding is strict the way a typed decoder is: members
// not listed are ignored, an optional member may be missing or null, a required member must be
// present with its type, and a listed member of the wrong type fails the whole record.

struct AccountExchangeReply
{
    struct User
    {
        std::optional<QString> email;
    };
    QString token;
    std::optional<User> user;

    static std::optional<AccountExchangeReply> decode(const QByteArray &json);
};

struct AccountSessionUser
{
    std::optional<QString> email;
    std::optional<QString> access;
};

struct AccountSession
{
    std::optional<AccountSessionUser> user; // absent: no valid session

    // The outer optional is the decoding; the inner one is the JSON literal null.
    static std::optional<std::optional<AccountSession>> decode(const QByteArray &json);
};

struct AccountTokenReply
{
    QString token;

    static std::optional<AccountTokenReply> decode(const QByteArray &json);
};

// Read from an access token's payload, not from a reply body.
struct AccountClaims
{
    std::optional<double> exp; // seconds since 1970-01-01 UTC, fractions kept

    static std::optional<AccountClaims> decode(const QByteArray &json);
};

struct AccountAccessClaim
{
    std::optional<QString> access;

    static std::optional<AccountAccessClaim> decode(const QByteArray &json);
};

struct AccountErrorReply
{
    std::optional<QString> code;

    static std::optional<AccountErrorReply> decode(const QByteArray &json);
};
