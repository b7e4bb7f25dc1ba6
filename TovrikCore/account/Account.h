#pragma once

#include "TovrikCore/account/AccountError.h"
#include "TovrikCore/account/AccountHttp.h"
#include "TovrikCore/account/AccountReplies.h"
#include "TovrikCore/account/AccountState.h"
#include "TovrikCore/account/CredentialStore.h"
#include "TovrikCore/account/SignInAttempt.h"
#include "TovrikCore/model/AccountCredentials.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

class TokenRefresh;

// The program's one view of the user's account on the server: the session token kept in the
// credential store, the state the user interface shows, and the short-lived access tokens the
// other endpoints take. It lives on the main thread; its coroutines interleave only at their
// awaits (the transport, the store, a shared token request), and the generation and claim
// counters decide which result still counts after such an await. The account must outlive
// every call into it.
class Account : public QObject, public AccessTokenSource
{
    Q_OBJECT

public:
    using State = AccountState;
    using ExchangeReply = AccountExchangeReply;
    using Session = AccountSession;
    using SessionUser = AccountSessionUser;
    using TokenReply = AccountTokenReply;
    using Claims = AccountClaims;
    using AccessClaim = AccountAccessClaim;
    using ErrorReply = AccountErrorReply;

    // The account generation and access revision an access-token request was started for.
    struct TokenKey
    {
        qint64 generation = 0;
        qint64 revision = 0;
        bool operator==(const TokenKey &) const = default;
    };

    using WallClock = std::function<double()>; // seconds since 1970-01-01 UTC
    using Digest = std::function<QByteArray(const QByteArray &)>;
    using ChangeCallback = std::function<void(const State &)>;

    Account(QUrl baseURL, std::shared_ptr<CredentialStore> store, AccountTransport transport, WallClock now,
            Digest sha256, QObject *parent = nullptr);
    // The system's clock and OpenSSL's SHA-256.
    Account(QUrl baseURL, std::shared_ptr<CredentialStore> store, AccountTransport transport,
            QObject *parent = nullptr);
    // Also the program's one HTTP session.
    Account(QUrl baseURL, std::shared_ptr<CredentialStore> store);
    ~Account() override;

    const QUrl &baseURL() const { return m_baseURL; }
    State state() const { return m_state; }
    bool credentialsLeftInStore() const { return m_credentialsLeftInStore; }
    qint64 generation() const { return m_generation; }
    qint64 tokenRevision() const { return m_tokenRevision; }

    // Called on every real change of the state or of the credentials flag; it must not block.
    void setOnChange(ChangeCallback callback);

    // The session check. Its outcome is the state; it reports nothing.
    QCoro::Task<void> refreshSession();
    // The local sign-out, then the server's. Reports nothing.
    QCoro::Task<void> signOut();

    // A fresh PKCE pair and anti-forgery state, and the login page that carries them.
    SignInAttempt beginSignIn(const QString &redirectURI) const;
    // Checks the browser's callback, exchanges its code, stores the session and checks it.
    QCoro::Task<std::expected<void, AccountFailure>> completeSignIn(QString callback, SignInAttempt attempt);

    // An access token with more than `minimumValidity` seconds left: the cached one, or the one
    // of the single request that this call starts or joins. Its failures as the account has them.
    QCoro::Task<std::expected<QString, AccountFailure>> accessTokenOrFailure(double minimumValidity = 60);
    // The same for the text model and the metrics, with the failures as they tell them apart.
    QCoro::Task<std::expected<QString, AccessTokenError>> accessToken(double minimumValidity = 60) override;
    void forgetAccessToken() override;
    void prefetchAccessToken() override;
    static AccessTokenError tokenError(const AccountFailure &failure);
    // Takes the access level a freshly received access token carries.
    void applyAccessClaim(const QString &token);

    // The request for `path` under the base URL, with Accept-Language and the bearer, if any.
    HttpRequest request(const QString &path, const std::optional<QString> &bearer) const;

    static QString randomURLSafeToken(int byteCount);
    static QString base64URL(const QByteArray &bytes);
    static QByteArray sha256(const QByteArray &bytes);
    struct FetchedToken
    {
        QString token;
        double expiry; // seconds since 1970-01-01 UTC
    };
    static QCoro::Task<std::expected<FetchedToken, AccountFailure>>
    fetchAccessToken(AccountTransport transport, HttpRequest request);
    // The token's expiry; the distant past (never served from the cache) when it has none.
    static double tokenExpiry(const QString &token);
    static std::optional<QByteArray> jwtPayload(const QString &token);
    static std::optional<Access> accessClaim(const QString &token);

    // The path joined under the base path with exactly one slash between them.
    static QUrl appendingPath(const QUrl &base, const QString &path);

private:
    QCoro::Task<std::optional<QString>> storedSessionToken();
    void resetTokenState();
    QCoro::Task<void> clearSession();
    QCoro::Task<void> deleteStoredCredentials();
    void setState(const State &state);
    void setCredentialsLeftInStore(bool left);
    TokenKey currentKey() const { return {m_generation, m_tokenRevision}; }
    bool cachedTokenServes(double minimumValidity) const;

    const QUrl m_baseURL;
    const std::shared_ptr<CredentialStore> m_store;
    const AccountTransport m_transport;
    const WallClock m_now;
    const Digest m_sha256;

    State m_state = State::signedOut();
    qint64 m_generation = 0;
    qint64 m_tokenRevision = 0;
    std::optional<QString> m_sessionToken;
    bool m_isSignedOutExplicitly = false;
    bool m_credentialsLeftInStore = false;
    std::optional<Access> m_lastAccess;
    qint64 m_claimInstalls = 0;
    std::optional<FetchedToken> m_cached;
    std::shared_ptr<TokenRefresh> m_refresh;
    ChangeCallback m_onChange;
};
