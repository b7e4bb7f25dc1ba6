#pragma once

#include "TovrikCore/app/InfoDictionary.h"
#include "TovrikCore/model/AccountCredentials.h"
#include "TovrikCore/model/EventParser.h"
#include "TovrikCore/model/ModelReply.h"
#include "TovrikCore/model/Rewrite.h"
#include "TovrikCore/model/TextModel.h"
#include "TovrikCore/net/HttpSession.h"
#include "TovrikCore/runtime/CancelToken.h"
#include "TovrikCore/runtime/Clock.h"

#include <QJsonObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// The text model behind the maker's server: "HEAD v1/health" to warm the connection up and
// "POST v1/rewrite" answered with server-sent events. Used from the main thread; calls overlap.
class TovrikServerModel : public TextModel
{
public:
    // What authorises the requests: a developer token of the build, or the account's access tokens.
    class Credentials
    {
    public:
        static Credentials token(QString token) { return Credentials(std::move(token)); }
        static Credentials account(std::shared_ptr<AccessTokenSource> account)
        {
            return Credentials(std::move(account));
        }

        const QString *token() const { return std::get_if<QString>(&m_value); }
        AccessTokenSource *account() const
        {
            const auto *account = std::get_if<std::shared_ptr<AccessTokenSource>>(&m_value);
            return account ? account->get() : nullptr;
        }

        // Tokens by their text; accounts by identity, never by contents.
        friend bool operator==(const Credentials &, const Credentials &) = default;

    private:
        explicit Credentials(QString token) : m_value(std::move(token)) {}
        explicit Credentials(std::shared_ptr<AccessTokenSource> account) : m_value(std::move(account)) {}
        std::variant<QString, std::shared_ptr<AccessTokenSource>> m_value;
    };

    struct Configuration
    {
        QUrl baseURL;
        Credentials credentials;
        double timeout = 20.0; // seconds a request may stay idle

        using AccountFactory = std::function<std::shared_ptr<AccessTokenSource>(const QUrl &serverURL)>;

        // The settings from the Info dictionary: "TovrikServerURL" (text, trimmed of spaces and
        // tabs, a URL with a scheme) and "TovrikServerToken" (a developer token; without one the
        // account is made by `makeAccount`, called here and only here). None without a usable URL,
        // and none for a URL over which a token would travel in clear (see isSafeServerURL).
        static std::optional<Configuration> fromInfo(const InfoDictionary &info,
                                                     const AccountFactory &makeAccount);

        // https, or http to a loopback host (127.0.0.0/8, ::1, localhost) only.
        static bool isSafeServerURL(const QUrl &url);

        friend bool operator==(const Configuration &, const Configuration &) = default;
    };

    // How the failures of the layers below reach the pipeline.
    static NetworkFailure failure(const NetworkError &error);
    static TextModelFailure failure(const AccessTokenError &error);

    // A reply whose headers have arrived: its status (0 when it is not an HTTP reply) and its body
    // as lines. Dropping the lines stops the transfer.
    struct Response
    {
        qint64 status = 0;
        std::unique_ptr<HttpLines> lines;
    };
    using Transport =
        std::function<QCoro::Task<std::expected<Response, NetworkError>>(HttpRequest, CancelToken)>;
    using LanguageSource = std::function<QStringList()>;

    // Sends through `session`, the program's one HTTP session unless a test gives another.
    static Transport sessionTransport(HttpSession *session = nullptr);

    TovrikServerModel(Configuration configuration, Transport transport, const Clock &clock = Clock::system(),
                      LanguageSource languages = {});
    explicit TovrikServerModel(Configuration configuration);

    const Configuration &configuration() const { return m_configuration; }
    QString name() const override { return QStringLiteral("Tovrik server"); }

    // Sends the text with what to do with it and returns the whole reply once the "done" event
    // arrives; the rest of the transfer is dropped. Cancelling aborts the request.
    QCoro::Task<TextModelResult> rewrite(Rewrite rewrite, QString text, CancelToken cancel = {}) override;

    // When no request started in the last 30 s: sends "HEAD v1/health" to open the connection
    // and, with an account, asks it to fetch an access token ahead. Returns at once.
    void warm() override;

    // Claims the warm-up window: true (and notes `now`) when no request started in the last 30 s.
    bool shouldWarm(double now);
    std::optional<double> lastRequest() const;

    // The "rewrite" object of the request body: "kind" and only the keys that kind uses.
    static QJsonObject body(const Rewrite &rewrite);
    // The whole request body, compact JSON.
    static QByteArray requestBody(const Rewrite &rewrite, const QString &text);

    // A reply into the model's answer: a non-200 status into its ModelError, 200 into stream().
    static QCoro::Task<TextModelResult> read(Response response);
    // Reads events until "done"; a body that ends without it fails with `upstream`.
    static QCoro::Task<TextModelResult> stream(HttpLines &lines);
    // The code of an error body ({"error": {"code": ...}}); none for any other body.
    static std::optional<QString> errorCode(const QByteArray &body);
    // One event: none to go on reading, else the call's outcome.
    static std::optional<TextModelResult> handle(const EventParser::Event &event, QString &replyText);

    // The most reply text (1 MiB in UTF-16) and error body the client holds for one request.
    static constexpr qsizetype maxReplyLength = qsizetype(1) << 19;
    static constexpr qint64 maxErrorBodySize = qint64(1) << 20;
    // Warm-ups wait this long after the last request of either kind.
    static constexpr double warmUpInterval = 30.0;
    // Access tokens for a rewrite must stay valid this long.
    static constexpr double tokenMinimumValidity = 60.0;

private:
    QCoro::Task<std::expected<QString, TextModelFailure>> accountToken(AccessTokenSource &account) const;
    HttpRequest makeRequest(const char *method, const char *path) const;
    void noteRequest(double now);

    const Configuration m_configuration;
    const Transport m_transport;
    const Clock &m_clock;
    LanguageSource m_languages;
    mutable std::mutex m_mutex;
    std::optional<double> m_lastRequest;
};
