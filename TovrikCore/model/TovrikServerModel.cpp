/*
 * Sends one rewrite to the server and turns the answer into a finished reply or a single typed
 * failure. rewrite() builds the request, gets a token, sends through the transport and hands the
 * response to read(), which passes a 200 on to stream(); that feeds the body's lines to an event
 * parser and the events to handle() until one settles the call. warm() opens the connection ahead
 * and shares the time of the last request with rewrite(), under a mutex. Errors of the lower
 * layers are mapped by the failure() overloads, so callers see only TextModelFailure alternatives.
 */
#include "TovrikCore/model/TovrikServerModel.h"

#include "TovrikCore/lang/PreferredLanguages.h"
#include "TovrikCore/net/AcceptLanguage.h"

#include <QHostAddress>
#include <QJsonDocument>

#include <cmath>

namespace {

// Spaces and tabs only: a line break in the value is not trimmed and makes the URL unusable.
QString trimHorizontal(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto horizontal = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && horizontal(text[start]))
        ++start;
    while (end > start && horizontal(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// A value of nothing but spaces and tabs counts as absent, so a blank token setting leads to the
// account instead of an empty bearer token.
std::optional<QString> infoText(const InfoDictionary &info, const QString &key)
{
    const std::optional<QString> value = Info::text(info, key);
    if (!value)
        return std::nullopt;
    QString trimmed = trimHorizontal(*value);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

QUrl appendingPath(const QUrl &base, const char *path)
{
    QUrl url = base;
    QString current = url.path();
    if (!current.endsWith(QLatin1Char('/')))
        current += QLatin1Char('/');
    url.setPath(current + QLatin1String(path));
    return url;
}

std::unexpected<TextModelFailure> decodingFailure(QString message)
{
    return std::unexpected(TextModelFailure(DecodingFailure{std::move(message)}));
}

// The event's data as a JSON object, or why it is not one.
std::expected<QJsonObject, QString> jsonObject(const QString &data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(error.errorString());
    // Valid JSON can still be an array: "[1]" parses without error but has no keys to read.
    if (!document.isObject())
        return std::unexpected(QStringLiteral("not a JSON object"));
    return document.object();
}

// An optional 64-bit integer: an absent key or null is absent; anything but a whole number fails.
std::expected<std::optional<qint64>, QString> optionalInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::optional<qint64>();
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::floor(number) || std::abs(number) > 9.2e18)
        return std::unexpected(QStringLiteral("\"%1\" is not an integer").arg(key));
    return std::optional<qint64>(value.toInteger());
}

// Sends the warm-up request and drops whatever comes back. Holds copies only, so it may outlive
// the model.
QCoro::Task<> sendAndForget(TovrikServerModel::Transport transport, HttpRequest request)
{
    // The parameters live in the coroutine's frame until the answer arrives, which keeps the
    // transport's closure alive while its call runs.
    co_await transport(std::move(request), CancelToken());
}

} // namespace

// Configuration

std::optional<TovrikServerModel::Configuration>
TovrikServerModel::Configuration::fromInfo(const InfoDictionary &info, const AccountFactory &makeAccount)
{
    const std::optional<QString> urlText = infoText(info, QStringLiteral("TovrikServerURL"));
    if (!urlText)
        return std::nullopt;
    // Strict mode rejects a malformed address instead of repairing it, so a typing error cannot
    // silently become another URL.
    const QUrl url(*urlText, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !isSafeServerURL(url))
        return std::nullopt;
    if (const std::optional<QString> token = infoText(info, QStringLiteral("TovrikServerToken")))
        return Configuration{url, Credentials::token(*token), 20.0};
    // An empty std::function would throw when called, hence the test. Refusing a null account
    // keeps a rule rewrite() relies on: when account() is null, token() is not.
    std::shared_ptr<AccessTokenSource> account = makeAccount ? makeAccount(url) : nullptr;
    if (!account)
        return std::nullopt;
    return Configuration{url, Credentials::account(std::move(account)), 20.0};
}

bool TovrikServerModel::Configuration::isSafeServerURL(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const QString host = url.host();
    // Checked before the scheme, so even an https URL without a host is refused.
    if (host.isEmpty())
        return false;
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// The model

NetworkFailure TovrikServerModel::failure(const NetworkError &error)
{
    QString description = error.description();
    if (!error.detail.isEmpty() && error.kind != NetworkError::Kind::other)
        description += QStringLiteral(" (") + error.detail + QLatin1Char(')');
    // The code must be carried over, since NetworkFailure::isCancellation() recognises a cancelled
    // request by it.
    return NetworkFailure{error.code(), description};
}

TextModelFailure TovrikServerModel::failure(const AccessTokenError &error)
{
    switch (error.kind) {
    case AccessTokenError::Kind::signedOut:
        return ModelError::signedOut();
    case AccessTokenError::Kind::http:
        return ModelError(error.status, error.code);
    case AccessTokenError::Kind::network:
        return failure(error.network);
    // Leaves the switch for the final return. With no default label, a compiler can warn when a
    // new kind is not handled.
    case AccessTokenError::Kind::other:
        break;
    }
    return ServiceFailure{error.description};
}

TovrikServerModel::Transport TovrikServerModel::sessionTransport(HttpSession *session)
{
    // A lambda coroutine reads its captures through the closure, so the function object must
    // outlive the call it started. The session is not owned and must outlive the transport.
    return [session](HttpRequest request,
                     CancelToken cancel) -> QCoro::Task<std::expected<Response, NetworkError>> {
        // The shared session is looked up when a request is sent, not when the transport is made.
        HttpSession &through = session ? *session : HttpSession::shared();
        auto stream = co_await through.open(std::move(request), std::move(cancel));
        if (!stream)
            co_return std::unexpected(stream.error());
        co_return Response{stream->status, std::move(stream->lines)};
    };
}

// The clock is kept by reference and must outlive the model. The default language source is asked
// anew for each request, so a changed preference reaches the next one.
TovrikServerModel::TovrikServerModel(Configuration configuration, Transport transport, const Clock &clock,
                                     LanguageSource languages)
    : m_configuration(std::move(configuration)), m_transport(std::move(transport)), m_clock(clock),
      m_languages(languages ? std::move(languages) : LanguageSource([] { return preferredLanguages(); }))
{
}

TovrikServerModel::TovrikServerModel(Configuration configuration)
    : TovrikServerModel(std::move(configuration), sessionTransport())
{
}

// Test and claim happen under one lock, so two callers cannot both win the same window. With the
// last request at 100, a call at 129 gets false and leaves the time alone; one at 130 gets true
// and moves it to 130.
bool TovrikServerModel::shouldWarm(double now)
{
    std::lock_guard lock(m_mutex);
    if (m_lastRequest && now - *m_lastRequest < warmUpInterval)
        return false;
    m_lastRequest = now;
    return true;
}

std::optional<double> TovrikServerModel::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    return m_lastRequest;
}

void TovrikServerModel::noteRequest(double now)
{
    std::lock_guard lock(m_mutex);
    m_lastRequest = now;
}

HttpRequest TovrikServerModel::makeRequest(const char *method, const char *path) const
{
    HttpRequest request;
    request.method = method;
    request.url = appendingPath(m_configuration.baseURL, path);
    request.timeout = m_configuration.timeout;
    return request;
}

void TovrikServerModel::warm()
{
    if (!shouldWarm(m_clock.uptime()))
        return;
    HttpRequest request = makeRequest("HEAD", "v1/health");
    request.setHeader("Accept-Language", acceptLanguageHeader(m_languages()));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on to its end
    // without its handle.
    sendAndForget(m_transport, std::move(request));
    if (AccessTokenSource *account = m_configuration.credentials.account())
        account->prefetchAccessToken();
}

QJsonObject TovrikServerModel::body(const Rewrite &rewrite)
{
    QJsonObject kind;
    if (const auto *translate = rewrite.as<Rewrite::Translate>()) {
        kind.insert("kind", "translate");
        kind.insert("primary", translate->primary.code());
        kind.insert("secondary", translate->secondary.code());
    } else if (const auto *into = rewrite.as<Rewrite::TranslateInto>()) {
        kind.insert("kind", "translateInto");
        kind.insert("target", into->language.code());
    } else if (const auto *restyle = rewrite.as<Rewrite::Restyle>()) {
        kind.insert("kind", "restyle");
        kind.insert("style", restyle->style.rawValue());
    } else {
        // Everything not matched above is sent as a correction, so a new alternative of
        // Rewrite::Value needs its own branch.
        kind.insert("kind", "correct");
    }
    return kind;
}

// A correction of "Helo" becomes {"rewrite":{"kind":"correct"},"text":"Helo"}.
QByteArray TovrikServerModel::requestBody(const Rewrite &rewrite, const QString &text)
{
    return QJsonDocument(QJsonObject{{"rewrite", body(rewrite)}, {"text", text}})
        .toJson(QJsonDocument::Compact);
}

// The reference must stay valid across the wait; rewrite() sees to that with its copy of the
// credentials. Only static members are used here, so the call is also possible after the model is
// gone.
QCoro::Task<std::expected<QString, TextModelFailure>>
TovrikServerModel::accountToken(AccessTokenSource &account) const
{
    auto token = co_await account.accessToken(tokenMinimumValidity);
    if (!token)
        co_return std::unexpected(failure(token.error()));
    co_return *token;
}

QCoro::Task<TextModelResult> TovrikServerModel::rewrite(Rewrite rewrite, QString text, CancelToken cancel)
{
    // Noted before anything can fail, so even a failing request holds warm-ups back.
    noteRequest(m_clock.uptime());
    // Copies: nothing of the model is touched once the call first waits.
    const Credentials credentials = m_configuration.credentials;
    // The copy keeps the closure alive through both possible sends.
    const Transport transport = m_transport;
    HttpRequest request = makeRequest("POST", "v1/rewrite");
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept", "text/event-stream"},
                       {"Accept-Language", acceptLanguageHeader(m_languages())}};
    request.body = requestBody(rewrite, text);

    AccessTokenSource *account = credentials.account();
    QString token;
    if (account) {
        auto fresh = co_await accountToken(*account);
        if (!fresh)
            co_return std::unexpected(fresh.error());
        token = *fresh;
    } else {
        token = *credentials.token();
    }
    request.setHeader("Authorization", "Bearer " + token.toUtf8());

    // The request is copied, not moved, because a 401 may require sending it a second time. Both
    // sends share the cancel token, so cancelling stops whichever is under way.
    auto response = co_await transport(request, cancel);
    if (!response)
        co_return std::unexpected(TextModelFailure(failure(response.error())));
    // Only an account can supply another token, so it gets one retry. With a developer token a 401
    // goes on to read() and becomes a ModelError like other statuses.
    if (account && response->status == 401) {
        response->lines.reset(); // dropped unread
        // Must come before the next accountToken() call, which could otherwise be given the
        // refused token again.
        account->forgetAccessToken();
        auto fresh = co_await accountToken(*account);
        if (!fresh)
            co_return std::unexpected(fresh.error());
        request.setHeader("Authorization", "Bearer " + fresh->toUtf8());
        response = co_await transport(request, cancel);
        if (!response)
            co_return std::unexpected(TextModelFailure(failure(response.error())));
        // A fresh token was refused too, so the call ends as signed out instead of looping, and
        // the token is forgotten so that the next rewrite does not start with it.
        if (response->status == 401) {
            response->lines.reset();
            account->forgetAccessToken();
            co_return std::unexpected(TextModelFailure(ModelError::signedOut()));
        }
    }
    co_return co_await read(std::move(*response));
}

// Owns the response for the whole read, so the lines passed by reference to stream() stay alive
// while it waits. For other statuses the body is collected for its code: a 429 whose error object
// names "busy" gives ModelError(429, "busy").
QCoro::Task<TextModelResult> TovrikServerModel::read(Response response)
{
    if (response.status == 200)
        co_return co_await stream(*response.lines);

    QByteArray body;
    for (;;) {
        // Three outcomes: an error, an empty optional at the end of the body, or a line.
        auto line = co_await response.lines->next();
        if (!line)
            co_return std::unexpected(TextModelFailure(failure(line.error())));
        if (!*line)
            break;
        body += **line;
        // Tested after appending, so the buffer can pass the limit by one line before the call
        // fails; the status is then not reported.
        if (body.size() > maxErrorBodySize)
            co_return std::unexpected(
                TextModelFailure(failure(NetworkError{NetworkError::Kind::replyTooLarge, {}})));
    }
    co_return std::unexpected(TextModelFailure(ModelError(response.status, errorCode(body))));
}

std::optional<QString> TovrikServerModel::errorCode(const QByteArray &body)
{
    // A body that is not the expected error object simply names no code.
    const QJsonValue detail = QJsonDocument::fromJson(body).object().value(QStringLiteral("error"));
    // No parse check is needed: invalid JSON gives a null document, whose object is empty, so the
    // lookup yields a value that is not an object.
    if (detail.isObject()) {
        const QJsonValue value = detail.toObject().value(QStringLiteral("code"));
        if (value.isString())
            return value.toString();
    }
    return std::nullopt;
}

QCoro::Task<TextModelResult> TovrikServerModel::stream(HttpLines &lines)
{
    EventParser parser;
    QString text;
    for (;;) {
        auto line = co_await lines.next();
        if (!line)
            co_return std::unexpected(TextModelFailure(failure(line.error())));
        // At the end of the body the parser is asked for what it still holds, so a last event
        // without its closing blank line still counts. Decoding line by line cannot split a
        // character, as a line break byte never occurs inside a UTF-8 sequence.
        const QList<EventParser::Event> events =
            *line ? parser.feed(QString::fromUtf8(**line)) : parser.dispatch();
        // The first outcome wins; events after it in the same batch are dropped.
        for (const EventParser::Event &event : events) {
            if (auto outcome = handle(event, text))
                co_return std::move(*outcome);
        }
        // Comes after the events, so a "done" handed out at the very end still succeeds.
        if (!*line)
            co_return std::unexpected(TextModelFailure(ModelError::upstream()));
    }
}

// Appends to the caller's text across calls, so events must arrive in order and with the same
// string.
std::optional<TextModelResult> TovrikServerModel::handle(const EventParser::Event &event, QString &replyText)
{
    if (event.name == QLatin1String("delta")) {
        const auto object = jsonObject(event.data);
        if (!object)
            return decodingFailure(QStringLiteral("delta: ") + object.error());
        const QJsonValue piece = object->value(QStringLiteral("text"));
        if (!piece.isString())
            return decodingFailure(QStringLiteral("delta: \"text\" is missing or not a string"));
        // Counts UTF-16 units and tests before appending, so the text never exceeds the limit:
        // with 524,280 units held, a piece of 8 fits and one of 9 fails the call.
        if (replyText.size() + piece.toString().size() > maxReplyLength)
            return std::unexpected(
                TextModelFailure(failure(NetworkError{NetworkError::Kind::replyTooLarge, {}})));
        replyText += piece.toString();
        return std::nullopt;
    }
    if (event.name == QLatin1String("done")) {
        const auto object = jsonObject(event.data);
        if (!object)
            return decodingFailure(QStringLiteral("done: ") + object.error());
        ModelReply reply{replyText, {}, {}, {}, {}};
        // Pairs each wire key with the field it fills. The pointers aim into the local reply,
        // which must not be moved before the loop ends.
        const std::pair<const char *, std::optional<qint64> *> fields[] = {
            {"inputTokens", &reply.inputTokens},
            {"outputTokens", &reply.outputTokens},
            {"upstreamFirstByteMs", &reply.modelFirstByteMs},
            {"upstreamMs", &reply.modelMs},
        };
        for (const auto &[key, into] : fields) {
            const auto value = optionalInteger(*object, QLatin1String(key));
            // A missing or null count stays empty, but one of the wrong type fails the whole call
            // even though the text is complete.
            if (!value)
                return decodingFailure(QStringLiteral("done: ") + value.error());
            *into = *value;
        }
        return reply;
    }
    // A failure reported inside a 200 stream, after the status could no longer tell of it. Two
    // codes have their own error; other strings become upstream.
    if (event.name == QLatin1String("error")) {
        const auto object = jsonObject(event.data);
        if (!object)
            return decodingFailure(QStringLiteral("error: ") + object.error());
        const QJsonValue code = object->value(QStringLiteral("code"));
        if (!code.isString())
            return decodingFailure(QStringLiteral("error: \"code\" is missing or not a string"));
        if (code.toString() == QLatin1String("truncated"))
            return std::unexpected(TextModelFailure(ModelError::truncated()));
        if (code.toString() == QLatin1String("empty"))
            return std::unexpected(TextModelFailure(ModelError::emptyReply()));
        return std::unexpected(TextModelFailure(ModelError::upstream()));
    }
    // Events with other names are skipped, so they neither end the call nor change the text.
    return std::nullopt;
}
