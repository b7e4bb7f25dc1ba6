/*
 * Signs the user in through the browser, keeps the session token in memory and in the store, and
 * trades it for short-lived access tokens. Every coroutine that awaits the store or the server
 * first notes a counter and compares it afterwards: m_generation moves on at each sign-in and
 * sign-out, m_tokenRevision when a session check finds another access level. Together they form
 * the key of a token request, so a result for an older key is never cached. Concurrent callers
 * with the same key share one request through m_refresh. State changes go through setState(),
 * which tells the callback.
 */
#include "TovrikCore/account/Account.h"

#include "TovrikCore/account/TokenRefresh.h"
#include "TovrikCore/lang/PreferredLanguages.h"
#include "TovrikCore/net/AcceptLanguage.h"

#include <QCoro/QCoroSignal>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <limits>

Q_LOGGING_CATEGORY(lcAccount, "app.tovrik.Tovrik.account")

namespace {

// An access-token call that keeps finding the account changed under it (a sign-in, a new access
// level) starts over with the new key; this bounds how often, so it cannot loop for ever.
constexpr int maxTokenAttempts = 3;
// The retries after such a change ask for this validity, whatever the caller asked.
constexpr double retryValidity = 60;
// A prefetch asks for more than a request needs, so the request that follows finds it cached.
constexpr double prefetchValidity = 120;
constexpr double requestTimeout = 20;
// Minus infinity less the current time is still minus infinity, so it exceeds no finite minimum
// validity.
constexpr double distantPast = -std::numeric_limits<double>::infinity();

// Byte-by-byte UTF-8 escaping that leaves only the unreserved characters as they are.
QByteArray escapeQueryValue(const QString &value)
{
    // The second argument adds "~" to the characters that are escaped. For example, "a:/b" becomes
    // "a%3A%2Fb".
    return value.toUtf8().toPercentEncoding("", "~");
}

// For "app:/cb?x=1#f" this holds "app:/cb" and "x=1". A callback ending in "?" has an empty query,
// one without "?" has none.
struct CallbackParts
{
    QString withoutQuery;
    std::optional<QString> query;
};

// Splits the callback text itself rather than a parsed URL written back, so nothing is
// normalised before the comparison with the redirect URI.
CallbackParts splitCallback(const QString &callback)
{
    // The fragment goes first, so a "?" inside it is not taken for the start of a query.
    QString rest = callback.left(callback.indexOf(QLatin1Char('#')) < 0 ? callback.size()
                                                                        : callback.indexOf(QLatin1Char('#')));
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question < 0)
        return {rest, std::nullopt};
    return {rest.left(question), rest.mid(question + 1)};
}

// The first query item with this name: absent when there is none; a present item may have no
// value (written without "=").
std::optional<std::optional<QString>> firstQueryItem(const std::optional<QString> &query, const QString &name)
{
    if (!query)
        return std::nullopt;
    // Splitting comes before percent-decoding, so an escaped "&" or "=" stays inside its value:
    // "code=a%3Db" gives "a=b". With a repeated name the first item decides and later ones are
    // ignored.
    for (const QString &item : query->split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString itemName = QString::fromUtf8(
            QByteArray::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals).toUtf8()));
        if (itemName != name)
            continue;
        if (equals < 0)
            return std::optional<QString>();
        return std::optional<QString>(
            QString::fromUtf8(QByteArray::fromPercentEncoding(item.mid(equals + 1).toUtf8())));
    }
    return std::nullopt;
}

// Absent both when the body cannot be decoded and when it decodes without a code.
std::optional<QString> errorCode(const QByteArray &body)
{
    const auto reply = AccountErrorReply::decode(body);
    return reply ? reply->code : std::nullopt;
}

bool isSignedOutError(const AccountFailure &failure)
{
    const auto *error = std::get_if<AccountError>(&failure);
    return error && error->kind() == AccountError::Kind::signedOut;
}

QCoro::Task<void> awaitRefresh(std::shared_ptr<TokenRefresh> refresh)
{
    // A request may have finished before this caller gets here; its signal would not come again,
    // so the outcome is looked at first. The shared pointer is taken by value to keep the object
    // alive during the wait.
    if (!refresh->outcome)
        co_await qCoro(refresh.get(), &TokenRefresh::finished);
}

QCoro::Task<void> runRefresh(std::shared_ptr<TokenRefresh> refresh, AccountTransport transport,
                             HttpRequest request)
{
    // Nobody awaits this coroutine. It holds its own copies and touches no Account member, so the
    // request runs on and serves its waiters even after m_refresh has been dropped.
    refresh->finish(co_await Account::fetchAccessToken(std::move(transport), std::move(request)));
}

} // namespace

Account::Account(QUrl baseURL, std::shared_ptr<CredentialStore> store, AccountTransport transport,
                 WallClock now, Digest sha256, QObject *parent)
    : QObject(parent), m_baseURL(std::move(baseURL)), m_store(std::move(store)),
      m_transport(std::move(transport)), m_now(std::move(now)), m_sha256(std::move(sha256))
{
}

Account::Account(QUrl baseURL, std::shared_ptr<CredentialStore> store, AccountTransport transport,
                 QObject *parent)
    : Account(
          std::move(baseURL), std::move(store), std::move(transport),
          [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }, &Account::sha256, parent)
{
}

Account::Account(QUrl baseURL, std::shared_ptr<CredentialStore> store)
    : Account(std::move(baseURL), std::move(store), sessionTransport())
{
}

Account::~Account() = default;

// Replaces the previous callback and does not report the current state at once.
void Account::setOnChange(ChangeCallback callback)
{
    m_onChange = std::move(callback);
}

void Account::setState(const State &state)
{
    if (state == m_state)
        return;
    // Stored before the callback runs, so a callback that asks state() sees the new value.
    m_state = state;
    if (m_onChange)
        m_onChange(m_state);
}

void Account::setCredentialsLeftInStore(bool left)
{
    if (left == m_credentialsLeftInStore)
        return;
    m_credentialsLeftInStore = left;
    // The state passed here is unchanged; the callback learns of the flag by asking
    // credentialsLeftInStore().
    if (m_onChange)
        m_onChange(m_state);
}

// ---- session token --------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> Account::storedSessionToken()
{
    // The store is read only while no token is held in memory.
    if (m_sessionToken)
        co_return std::optional<QString>(m_sessionToken); // a copy: QCoro moves from a returned lvalue
    // After a sign-out the store is not read, even if its token could not be removed. Each call
    // then tries the removal again, until it succeeds or a new sign-in clears the flag.
    if (m_isSignedOutExplicitly) {
        if (m_credentialsLeftInStore)
            co_await deleteStoredCredentials();
        co_return std::nullopt;
    }
    const qint64 generation = m_generation;
    const auto loaded = co_await m_store->load();
    if (!loaded) {
        // An unreadable store counts as no token for this call only; nothing is remembered, so the
        // next call reads it again.
        qCWarning(lcAccount) << "The secret store could not be read:" << loaded.error().text;
        co_return std::nullopt;
    }
    // A sign-in or sign-out while the store was read decides instead.
    if (generation != m_generation || m_isSignedOutExplicitly)
        co_return std::optional<QString>(m_sessionToken); // a copy: QCoro moves from a returned lvalue
    if (*loaded)
        m_sessionToken = *loaded;
    co_return *loaded;
}

// A failed removal is not returned to the caller; it remains as the flag that makes
// storedSessionToken() try again.
QCoro::Task<void> Account::deleteStoredCredentials()
{
    const auto removed = co_await m_store->remove();
    if (!removed)
        qCWarning(lcAccount) << "The session could not be removed from the secret store:"
                             << removed.error().text;
    setCredentialsLeftInStore(!removed);
}

void Account::resetTokenState()
{
    // Makes every result still under way stale. Dropping m_refresh does not stop its request: the
    // callers waiting for it hold their own pointers and find that the key has changed. The
    // session token is left to the caller of this method.
    ++m_generation;
    m_cached.reset();
    m_refresh.reset();
    m_lastAccess.reset();
}

QCoro::Task<void> Account::clearSession()
{
    // Everything in memory is cleared before the first await, so a call that runs while the store
    // is busy already finds no token and a new generation. The signed-out state is announced after
    // the removal was tried, whether or not it worked.
    resetTokenState();
    m_sessionToken.reset();
    m_isSignedOutExplicitly = true;
    co_await deleteStoredCredentials();
    setState(State::signedOut());
}

// ---- session check and sign-out -------------------------------------------------------------

QCoro::Task<void> Account::refreshSession()
{
    // The load can suspend; if the account changes meanwhile, the missing or old token must not
    // decide the state.
    const qint64 generationBeforeLoad = m_generation;
    const auto token = co_await storedSessionToken();
    if (generationBeforeLoad != m_generation)
        co_return;
    if (!token) {
        setState(State::signedOut());
        co_return;
    }
    const qint64 generation = m_generation;
    // Noted before the request, to tell afterwards whether an access token brought a newer level
    // while the reply was awaited.
    const qint64 claimInstalls = m_claimInstalls;
    const auto reply = co_await m_transport(request(QStringLiteral("api/auth/get-session"), token));
    if (generation != m_generation)
        co_return; // a sign-out or a sign-in happened meanwhile
    // Only 200 and 401 say anything about the session. A network failure or, say, a 503 must not
    // sign the user out.
    if (!reply || (reply->status != 200 && reply->status != 401)) {
        qCInfo(lcAccount) << "Session check without an answer:"
                          << (reply ? QString::number(reply->status) : reply.error().description());
        // Offline: a stored session keeps the user signed in, without a confirmed address.
        if (!m_state.isSignedIn())
            setState(State::signedIn(std::nullopt, m_lastAccess));
        co_return;
    }
    if (reply->status == 401) {
        qCInfo(lcAccount) << "The server no longer accepts the session";
        co_await clearSession();
        co_return;
    }
    const auto session = Session::decode(reply->body);
    // An undecodable body, an empty session and a session without a user all end the session, just
    // as a 401 does.
    if (!session || !*session || !(*session)->user) {
        qCInfo(lcAccount) << "The session check found no user";
        co_await clearSession();
        co_return;
    }
    const SessionUser &user = *(*session)->user;
    const std::optional<Access> level = user.access ? accessFromName(*user.access) : std::nullopt;
    // Access tokens carry the level, so one fetched under the old level must go. The new revision
    // also makes a running request stale. After a sign-in m_lastAccess is empty, so a first reply
    // with "tester" already counts as a change.
    if (level != m_lastAccess) {
        m_cached.reset();
        m_refresh.reset();
        ++m_tokenRevision;
    }
    // Keeps what the session check reported, even where a claim is shown instead; the next check
    // compares against this.
    m_lastAccess = level;
    std::optional<Access> shown = level;
    // An access token's claim that changed the level while this check waited is newer.
    if (claimInstalls != m_claimInstalls && m_state.isSignedIn() && m_state.access())
        shown = m_state.access();
    setState(State::signedIn(user.email, shown));
}

QCoro::Task<void> Account::signOut()
{
    // Read before clearSession() drops it, because the server needs the token to end the session.
    // The local sign-out comes before the request, so it does not depend on the network.
    const auto token = co_await storedSessionToken();
    co_await clearSession();
    if (!token)
        co_return;
    HttpRequest signOut = request(QStringLiteral("api/auth/sign-out"), token);
    signOut.method = "POST";
    signOut.setHeader("Content-Type", "application/json");
    signOut.body = "{}";
    co_await m_transport(std::move(signOut)); // the answer changes nothing here
}

// ---- browser sign-in ------------------------------------------------------------------------

QString Account::base64URL(const QByteArray &bytes)
{
    // Uses "-" and "_" in place of "+" and "/" and drops the padding, so 32 bytes give 43
    // characters and 24 bytes give 32.
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString Account::randomURLSafeToken(int byteCount)
{
    QByteArray bytes(byteCount, Qt::Uninitialized);
    // RAND_bytes returns 1 only when it has filled the buffer, which starts uninitialised.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), byteCount) != 1)
        qFatal("The system's secure random source failed"); // a guessable state or verifier is worse
    return base64URL(bytes);
}

QByteArray Account::sha256(const QByteArray &bytes)
{
    // The buffer has room for the longest digest OpenSSL knows; it is cut to the reported length,
    // 32 bytes for SHA-256.
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), size_t(bytes.size()), reinterpret_cast<unsigned char *>(digest.data()),
                   &length, EVP_sha256(), nullptr) != 1)
        qFatal("SHA-256 failed");
    digest.resize(int(length));
    return digest;
}

// The account keeps nothing of the attempt: the caller must hold it and pass it to
// completeSignIn() with the callback.
SignInAttempt Account::beginSignIn(const QString &redirectURI) const
{
    const QString state = randomURLSafeToken(24);
    const QString verifier = randomURLSafeToken(32);
    // The digest is taken over the verifier's text, not over the random bytes behind it. Only this
    // challenge goes into the login URL; the verifier itself is sent with the code exchange.
    const QString challenge = base64URL(m_sha256(verifier.toUtf8()));
    QUrl login = appendingPath(m_baseURL, QStringLiteral("login"));
    const QByteArray query = "state=" + escapeQueryValue(state) +
                             "&code_challenge=" + escapeQueryValue(challenge) +
                             "&redirect_uri=" + escapeQueryValue(redirectURI);
    // The values are already escaped, so the query is handed over as encoded text.
    login.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return SignInAttempt{login, state, verifier, redirectURI};
}

QCoro::Task<std::expected<void, AccountFailure>> Account::completeSignIn(QString callback,
                                                                         SignInAttempt attempt)
{
    // The callback is checked locally first; no request is sent unless its address, state and code
    // all pass.
    if (!QUrl(callback, QUrl::StrictMode).isValid())
        co_return std::unexpected(AccountError::callbackRefused());
    const CallbackParts parts = splitCallback(callback);
    // An exact text comparison: even an added trailing slash is refused.
    if (parts.withoutQuery != attempt.redirectURI)
        co_return std::unexpected(AccountError::callbackRefused());
    const auto state = firstQueryItem(parts.query, QStringLiteral("state"));
    // A missing state, one without "=" and a different one are treated alike.
    if (!state || !*state || **state != attempt.state)
        co_return std::unexpected(AccountError::stateMismatch());
    const auto code = firstQueryItem(parts.query, QStringLiteral("code"));
    if (!code || !*code || (*code)->isEmpty())
        co_return std::unexpected(AccountError::callbackRefused());

    // A sign-out or another sign-in during the exchange moves this on, and the received token is
    // then discarded.
    const qint64 generation = m_generation;
    HttpRequest exchange = request(QStringLiteral("api/auth/electron/token"), std::nullopt);
    exchange.method = "POST";
    exchange.setHeader("Content-Type", "application/json");
    exchange.body = QJsonDocument(QJsonObject{{QStringLiteral("token"), **code},
                                              {QStringLiteral("state"), attempt.state},
                                              {QStringLiteral("code_verifier"), attempt.codeVerifier}})
                        .toJson(QJsonDocument::Compact);
    const auto reply = co_await m_transport(std::move(exchange));
    if (!reply)
        co_return std::unexpected(reply.error());
    // These two statuses mean that the code was refused; other failures keep their status as HTTP
    // errors.
    if (reply->status == 400 || reply->status == 404) {
        qCInfo(lcAccount) << "The server refused the sign-in code, status" << reply->status;
        co_return std::unexpected(AccountError::exchangeRefused(errorCode(reply->body)));
    }
    if (reply->status != 200) {
        qCInfo(lcAccount) << "The code exchange failed, status" << reply->status;
        co_return std::unexpected(AccountError::http(int(reply->status), errorCode(reply->body)));
    }
    const auto exchanged = ExchangeReply::decode(reply->body);
    // A 200 whose body cannot be decoded is reported as an HTTP error with status 200 and no code.
    if (!exchanged)
        co_return std::unexpected(AccountError::http(200, std::nullopt));
    // Checked before saving, so an outdated exchange does not overwrite the store.
    if (generation != m_generation)
        co_return std::unexpected(AccountError::signedOut());
    const auto saved = co_await m_store->save(exchanged->token);
    if (!saved) {
        qCWarning(lcAccount) << "The session could not be stored:" << saved.error().text;
        // Without a stored token the sign-in fails, and the account in memory stays as it was.
        co_return std::unexpected(saved.error());
    }
    if (generation != m_generation) {
        // Signed out while the store was writing: the sign-out wins, so the token goes again.
        co_await deleteStoredCredentials();
        co_return std::unexpected(AccountError::signedOut());
    }
    // From here to the new state there is no await, so no other coroutine sees a half-changed
    // account. The new generation makes results for the previous account stale.
    resetTokenState();
    m_isSignedOutExplicitly = false;
    setCredentialsLeftInStore(false);
    m_sessionToken = exchanged->token;
    // The level is still unknown; the session check below supplies it.
    setState(State::signedIn(exchanged->user ? exchanged->user->email : std::nullopt, std::nullopt));
    qCInfo(lcAccount) << "Signed in";
    // The check reports nothing, so this call returns success whatever it finds; the state shows
    // the result.
    co_await refreshSession();
    co_return {};
}

// ---- access tokens --------------------------------------------------------------------------

bool Account::cachedTokenServes(double minimumValidity) const
{
    // The comparison is strict: with expiry 1000, time 940 and a minimum of 60, the token no
    // longer serves. A waitlist token is not reused, so a user who has been let in gets the new
    // level at the next call. A token without a readable level may be reused.
    return m_cached && m_cached->expiry - m_now() > minimumValidity &&
           accessClaim(m_cached->token) != Access::waitlist;
}

QCoro::Task<std::expected<QString, AccessTokenError>> Account::accessToken(double minimumValidity)
{
    const auto token = co_await accessTokenOrFailure(minimumValidity);
    if (!token)
        co_return std::unexpected(tokenError(token.error()));
    co_return *token;
}

AccessTokenError Account::tokenError(const AccountFailure &failure)
{
    if (const auto *network = std::get_if<NetworkError>(&failure))
        return AccessTokenError::networkFailure(*network);
    if (const auto *store = std::get_if<CredentialStoreFailure>(&failure))
        return AccessTokenError::other(store->text);
    // The other two alternatives are handled above; std::get would throw for anything but an
    // AccountError.
    const auto &error = std::get<AccountError>(failure);
    switch (error.kind()) {
    case AccountError::Kind::signedOut:
        return AccessTokenError::signedOut();
    case AccountError::Kind::http:
        return AccessTokenError::http(error.status(), error.code());
    // The kinds that belong to the browser sign-in end here.
    default:
        return AccessTokenError::other(QStringLiteral("the account refused the sign-in"));
    }
}

QCoro::Task<std::expected<QString, AccountFailure>> Account::accessTokenOrFailure(double minimumValidity)
{
    // Kept from stale rounds, to have something to report when the attempts run out.
    std::optional<AccountFailure> lastFailure;
    for (int attempt = 0; attempt < maxTokenAttempts; ++attempt) {
        const double minimum = attempt == 0 ? minimumValidity : retryValidity;
        // Looked at in every round, since another caller may have filled the cache during an
        // await.
        if (cachedTokenServes(minimum))
            co_return QString(m_cached->token); // a copy: QCoro moves from a returned lvalue

        // Taken before any await; whatever arrives later counts only while this key is still
        // current.
        const TokenKey key = currentKey();
        std::shared_ptr<TokenRefresh> refresh;
        if (m_refresh && m_refresh->key == key) {
            refresh = m_refresh;
        } else {
            const auto session = co_await storedSessionToken();
            if (currentKey() != key) {
                // The store was read while the account changed: decide as for a late result.
                if (!m_state.isSignedIn())
                    co_return std::unexpected(AccountError::signedOut());
                // Uses up an attempt and starts again with the new key.
                continue;
            }
            if (m_refresh && m_refresh->key == key) {
                refresh = m_refresh; // another caller started one while the store was read
            } else {
                if (!session)
                    co_return std::unexpected(AccountError::signedOut());
                refresh = std::make_shared<TokenRefresh>(key);
                // Set before the request starts: a QCoro task runs at once up to its first
                // suspension, and later callers must find this entry to join it. No await lies
                // between the check above and this line, so two callers cannot both start a
                // request for one key.
                m_refresh = refresh;
                runRefresh(refresh, m_transport, request(QStringLiteral("api/auth/token"), session));
            }
        }

        co_await awaitRefresh(refresh);
        // The first caller to resume clears the slot. The comparison spares a newer request that
        // has taken its place.
        if (m_refresh == refresh)
            m_refresh.reset();
        const auto &outcome = *refresh->outcome;
        const bool keyCurrent = key == currentKey();
        if (outcome) {
            if (keyCurrent) {
                // Each caller that shared the request comes through here and stores the same
                // token. A new token is returned even if it has less validity left than was asked
                // for.
                m_cached = *outcome;
                applyAccessClaim(outcome->token);
                co_return outcome->token;
            }
        } else {
            if (keyCurrent) {
                // The server refused the session itself. Clearing it changes the generation, so
                // the other callers that shared this request find their key out of date.
                if (isSignedOutError(outcome.error()))
                    co_await clearSession();
                co_return std::unexpected(outcome.error());
            }
            lastFailure = outcome.error();
        }
        // Fetched for an account that has since changed.
        if (!m_state.isSignedIn())
            co_return std::unexpected(AccountError::signedOut());
    }
    qCWarning(lcAccount) << "The account kept changing while an access token was fetched";
    // If no stale round left a failure, the result is signedOut.
    co_return std::unexpected(lastFailure.value_or(AccountFailure(AccountError::signedOut())));
}

void Account::forgetAccessToken()
{
    // A running request is kept: the next call with the same key joins it, and its token fills the
    // cache again.
    m_cached.reset();
}

void Account::prefetchAccessToken()
{
    if (!m_state.isSignedIn())
        return;
    if (m_cached && m_cached->expiry - m_now() > prefetchValidity)
        return;
    // A waitlist token is not served from the cache, so fetching one ahead would gain nothing. The
    // next check applies the same to an empty cache, going by the level in the state.
    if (m_cached && accessClaim(m_cached->token) == Access::waitlist)
        return;
    if (!m_cached && m_state.access() == Access::waitlist)
        return;
    // Started and left to run; its result lands in the cache.
    [](Account *account) -> QCoro::Task<void> {
        // A failure is ignored here; the next real call meets it itself. The account comes in as a
        // parameter, which the coroutine copies into its frame, while a capture would vanish with
        // the temporary lambda.
        co_await account->accessTokenOrFailure(prefetchValidity);
    }(this);
}

void Account::applyAccessClaim(const QString &token)
{
    if (!m_state.isSignedIn())
        return;
    const std::optional<Access> claim = accessClaim(token);
    // A token without a readable level changes nothing. The counter tells a session check still
    // waiting for its reply that this level is newer than the one it will receive.
    if (claim && claim != m_state.access()) {
        ++m_claimInstalls;
        setState(State::signedIn(m_state.email(), claim));
    }
}

// Static, with its arguments taken by value, so the request does not depend on the account while
// it waits.
QCoro::Task<std::expected<Account::FetchedToken, AccountFailure>>
Account::fetchAccessToken(AccountTransport transport, HttpRequest request)
{
    const auto reply = co_await transport(std::move(request));
    if (!reply)
        co_return std::unexpected(reply.error());
    // For this endpoint a 401 means that the session token is no longer accepted;
    // accessTokenOrFailure() then clears the session.
    if (reply->status == 401)
        co_return std::unexpected(AccountError::signedOut());
    if (reply->status != 200)
        co_return std::unexpected(AccountError::http(int(reply->status), errorCode(reply->body)));
    const auto decoded = TokenReply::decode(reply->body);
    if (!decoded)
        co_return std::unexpected(AccountError::http(200, std::nullopt));
    // The expiry is read from the token itself, not from the reply around it.
    co_return FetchedToken{decoded->token, tokenExpiry(decoded->token)};
}

std::optional<QByteArray> Account::jwtPayload(const QString &token)
{
    // Empty pieces are dropped before counting, so "a..c" has two and is refused.
    const QStringList pieces = token.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return std::nullopt;
    QString middle = pieces[1];
    // Turns the URL alphabet back into the standard one and restores the padding: 6 characters get
    // two "=", 7 get one.
    middle.replace(QLatin1Char('-'), QLatin1Char('+')).replace(QLatin1Char('_'), QLatin1Char('/'));
    while (middle.size() % 4 != 0)
        middle.append(QLatin1Char('='));
    for (QChar c : middle) {
        // Non-ASCII would be mangled by the Latin-1 conversion below; it is not base64 anyway.
        if (c.unicode() > 0x7f)
            return std::nullopt;
    }
    // Stops at the first invalid character instead of skipping it, so a damaged payload gives
    // nothing rather than altered bytes.
    const auto decoded =
        QByteArray::fromBase64Encoding(middle.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

double Account::tokenExpiry(const QString &token)
{
    const auto payload = jwtPayload(token);
    const auto claims = payload ? Claims::decode(*payload) : std::nullopt;
    // An unreadable token and one without an expiry are treated alike: it can be handed out once
    // fetched, but not reused.
    if (!claims || !claims->exp)
        return distantPast;
    return *claims->exp;
}

std::optional<Access> Account::accessClaim(const QString &token)
{
    const auto payload = jwtPayload(token);
    const auto claim = payload ? AccessClaim::decode(*payload) : std::nullopt;
    if (!claim || !claim->access)
        return std::nullopt;
    // A name that is not a known level gives none, the same as a missing claim.
    return accessFromName(*claim->access);
}

// ---- requests -------------------------------------------------------------------------------

QUrl Account::appendingPath(const QUrl &base, const QString &path)
{
    QUrl url = base;
    // Taken in encoded form, so an escaped slash in the base path is not turned into a separator.
    // Base path "/app" and "login" give "/app/login"; an empty base path gives "/login".
    QString joined = base.path(QUrl::FullyEncoded);
    if (!joined.endsWith(QLatin1Char('/')))
        joined.append(QLatin1Char('/'));
    joined.append(path);
    url.setPath(joined, QUrl::TolerantMode);
    return url;
}

HttpRequest Account::request(const QString &path, const std::optional<QString> &bearer) const
{
    HttpRequest out;
    out.timeout = requestTimeout;
    out.url = appendingPath(m_baseURL, path);
    out.setHeader("Accept-Language", acceptLanguageHeader(preferredLanguages()));
    // The code exchange passes no bearer, as it has no session token yet.
    if (bearer)
        out.setHeader("Authorization", "Bearer " + bearer->toUtf8());
    return out;
}
