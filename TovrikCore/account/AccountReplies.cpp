/*
 * Turns raw JSON bytes into the account's typed records. Bytes go through parseObject, then
 * members are picked with requiredString or optionalString, and the first step that fails ends the
 * decoding with nullopt, so a caller gets a whole record or none. The helpers and decoders share
 * no state, so calls may come in whatever order.
 */
#include "TovrikCore/account/AccountReplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

std::optional<QJsonObject> parseObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Valid JSON such as [] parses without error, so the isObject test is what turns arrays away.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A member that may be missing or null: the outer optional says whether it decoded.
std::optional<std::optional<QString>> optionalString(const QJsonObject &object, const QString &key)
{
    // value() gives Undefined for a missing key and Null for a JSON null, and both decode to "no
    // text". For "email", {} and {"email":null} give a filled outer optional with an empty inner
    // one, while {"email":5} gives an empty outer one. The inner type is spelled out in the
    // returns because a bare nullopt would empty the outer optional and read as a failure.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<QString>();
    if (!value.isString())
        return std::nullopt;
    return std::optional<QString>(value.toString());
}

std::optional<QString> requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // A missing key fails this test too, since Undefined is not a string; an empty string passes.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

std::optional<AccountExchangeReply> AccountExchangeReply::decode(const QByteArray &json)
{
    const auto object = parseObject(json);
    if (!object)
        return std::nullopt;
    AccountExchangeReply reply;
    const auto token = requiredString(*object, QStringLiteral("token"));
    if (!token)
        return std::nullopt;
    reply.token = *token;
    const QJsonValue user = object->value(QStringLiteral("user"));
    // An object without an email still yields a present User, which differs from no user at all.
    if (user.isObject()) {
        const auto email = optionalString(user.toObject(), QStringLiteral("email"));
        if (!email)
            return std::nullopt;
        reply.user = User{*email};
    } else if (!user.isUndefined() && !user.isNull()) {
        return std::nullopt;
    }
    return reply;
}

std::optional<std::optional<AccountSession>> AccountSession::decode(const QByteArray &json)
{
    // QJsonDocument accepts only an object or an array at the top level, so a bare null is wrapped
    // to become [null] before it can be recognised. Bytes that do not parse give an empty array
    // here, which differs from [null], and are then refused by parseObject.
    if (QJsonDocument::fromJson("[" + json + "]").array() == QJsonArray{QJsonValue::Null})
        return std::optional<AccountSession>();
    const auto object = parseObject(json);
    if (!object)
        return std::nullopt;
    AccountSession session;
    const QJsonValue user = object->value(QStringLiteral("user"));
    if (user.isObject()) {
        const auto email = optionalString(user.toObject(), QStringLiteral("email"));
        const auto access = optionalString(user.toObject(), QStringLiteral("access"));
        if (!email || !access)
            return std::nullopt;
        session.user = AccountSessionUser{*email, *access};
    } else if (!user.isUndefined() && !user.isNull()) {
        return std::nullopt;
    }
    return std::optional<AccountSession>(session);
}

std::optional<AccountTokenReply> AccountTokenReply::decode(const QByteArray &json)
{
    const auto object = parseObject(json);
    if (!object)
        return std::nullopt;
    const auto token = requiredString(*object, QStringLiteral("token"));
    if (!token)
        return std::nullopt;
    return AccountTokenReply{*token};
}

std::optional<AccountClaims> AccountClaims::decode(const QByteArray &json)
{
    const auto object = parseObject(json);
    if (!object)
        return std::nullopt;
    const QJsonValue exp = object->value(QStringLiteral("exp"));
    // A payload without "exp" still decodes, with the field left empty; {"exp":"12"} fails because
    // text is not converted to a number.
    if (exp.isUndefined() || exp.isNull())
        return AccountClaims{};
    if (!exp.isDouble())
        return std::nullopt;
    return AccountClaims{exp.toDouble()};
}

std::optional<AccountAccessClaim> AccountAccessClaim::decode(const QByteArray &json)
{
    const auto object = parseObject(json);
    if (!object)
        return std::nullopt;
    const auto access = optionalString(*object, QStringLiteral("access"));
    if (!access)
        return std::nullopt;
    return AccountAccessClaim{*access};
}

std::optional<AccountErrorReply> AccountErrorReply::decode(const QByteArray &json)
{
    const auto object = parseObject(json);
    if (!object)
        return std::nullopt;
    const auto code = optionalString(*object, QStringLiteral("code"));
    if (!code)
        return std::nullopt;
    return AccountErrorReply{*code};
}
