/*
 * Turns a request body into a RewriteRequest or into the first reason to refuse it. The checks go
 * from the outside in: the JSON object, its "text", its "rewrite" object, and then the keys that
 * the "kind" in there calls for. Each failed check returns at once, so the caller gets either a
 * complete request or one error. The length of the text is not checked here; the rewrite route
 * does that on the parsed result.
 */
#include "server/RewriteRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

std::unexpected<BadRequest> invalid(std::string message)
{
    return std::unexpected(BadRequest{"invalid_request", std::move(message)});
}

// A language code as the client sends them ("en", "pt-BR", "zh-Hant"): letters, digits, '-'.
bool isLanguageCode(const QString &code)
{
    // '_' passes as a separator too. "zh-Hant" matches as "zh" plus one group "-Hant"; "e" (one
    // letter) and "en-" (empty group) fail. The size is tested first, so a long string never
    // reaches the pattern.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,3}([-_][A-Za-z0-9]{1,8})*$"));
    return code.size() <= 35 && pattern.match(code).hasMatch();
}

} // namespace

std::expected<RewriteRequest, BadRequest> parseRewriteRequest(const std::string &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(BadRequest{"invalid_json", "the body is not a JSON object"});
    const QJsonObject object = document.object();

    const QJsonValue text = object.value(QStringLiteral("text"));
    if (!text.isString())
        return invalid("\"text\" must be a string");
    const QJsonValue rewrite = object.value(QStringLiteral("rewrite"));
    if (!rewrite.isObject())
        return invalid("\"rewrite\" must be an object");
    const QJsonObject kind = rewrite.toObject();

    RewriteRequest request;
    request.text = text.toString();
    // A missing key reads as an undefined value, which is not a string, so it fails like a wrong
    // type. `into` changes only on success.
    const auto language = [&](const char *key, QString &into) {
        const QJsonValue value = kind.value(QLatin1String(key));
        if (!value.isString() || !isLanguageCode(value.toString()))
            return false;
        into = value.toString();
        return true;
    };

    // A missing or non-string "kind" becomes an empty string, matches no name and ends in the last
    // branch.
    const QString name = kind.value(QStringLiteral("kind")).toString();
    if (name == QLatin1String("translate")) {
        request.kind = RewriteRequest::Kind::translate;
        if (!language("primary", request.primary) || !language("secondary", request.secondary))
            return invalid("\"translate\" needs the language codes \"primary\" and \"secondary\"");
    } else if (name == QLatin1String("translateInto")) {
        request.kind = RewriteRequest::Kind::translateInto;
        if (!language("target", request.target))
            return invalid("\"translateInto\" needs the language code \"target\"");
    } else if (name == QLatin1String("restyle")) {
        request.kind = RewriteRequest::Kind::restyle;
        static const QStringList styles{"professional", "concise", "clearer", "email"};
        // A missing "style" turns into an empty string here, which the list does not contain.
        request.style = kind.value(QStringLiteral("style")).toString();
        if (!styles.contains(request.style))
            return invalid("\"restyle\" needs a \"style\": professional, concise, clearer or email");
    } else if (name == QLatin1String("correct")) {
        request.kind = RewriteRequest::Kind::correct;
    } else {
        return invalid("\"kind\" must be translate, translateInto, restyle or correct");
    }
    return request;
}
