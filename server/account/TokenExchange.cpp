/*
 * Reads a request body as JSON and hands back its three strings, or nothing when the shape is
 * wrong.
 */
#include "server/account/TokenExchange.h"

#include <QJsonDocument>
#include <QJsonObject>

std::optional<TokenExchange> TokenExchange::parse(const std::string &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body));
    const QJsonObject object = document.object();
    // A missing key gives an undefined value, which is not a string, so it fails like a wrong
    // type; empty strings pass.
    if (!document.isObject() || !object.value("token").isString() || !object.value("state").isString() ||
        !object.value("code_verifier").isString())
        return std::nullopt;
    return TokenExchange{object.value("token").toString().toStdString(),
                         object.value("state").toString().toStdString(),
                         object.value("code_verifier").toString().toStdString()};
}
