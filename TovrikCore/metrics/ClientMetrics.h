#pragma once

#include "TovrikCore/metrics/ClientMetricEvent.h"
#include "TovrikCore/metrics/MetricsVersion.h"
#include "TovrikCore/runtime/CancelToken.h"

#include <QByteArray>
#include <QList>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QNetworkAccessManager;
class Scheduler;

// The usage-metrics queue: events from any thread, kept in memory (the newest 50), sent to
// "v1/metrics" in batches of at most 20, each with a fresh bearer token, never retried. Lives on
// the main thread; every member but record() is used there only.
class ClientMetrics : public QObject
{
    Q_OBJECT

public:
    static constexpr int maxQueued = 50;
    static constexpr int sendThreshold = 10;
    static constexpr double flushInterval = 30.0; // seconds before a smaller queue is sent
    // A metrics request is given up after this long without data; usage numbers are not worth
    // holding a connection for.
    static constexpr int requestTimeoutMs = 5000;

    // The token for one batch, or none when there is no usable token (then the queue is dropped).
    using Bearer = std::function<QCoro::Task<std::optional<QString>>()>;
    // Sends one request: the HTTP status (0 when the answer is not HTTP), or none when it failed
    // to arrive. Cancelling the token abandons the request.
    using Transport =
        std::function<QCoro::Task<std::optional<int>>(QNetworkRequest, QByteArray, CancelToken)>;

    // What the account offers the metrics: whether it is signed out, and an access token valid for
    // at least the given seconds (none when that fails for any reason).
    class TokenSource
    {
    public:
        virtual ~TokenSource() = default;
        virtual bool isSignedOut() const = 0;
        virtual QCoro::Task<std::optional<QString>> accessToken(double minimumValidity) = 0;
    };

    struct Services
    {
        Bearer bearer;
        Transport transport;
        Scheduler *scheduler = nullptr;          // the 30 s send timer and the quit limit
        std::function<QString()> acceptLanguage; // the Accept-Language value for each request
    };

    // None when the application or system version may not be sent; creating it sends nothing.
    static std::unique_ptr<ClientMetrics> create(const QUrl &baseURL, const QString &appVersion,
                                                 const QList<qint64> &osVersion, Services services,
                                                 QObject *parent = nullptr);
    ~ClientMetrics() override;

    // The bearer of a build with a developer token: that token, always.
    static Bearer bearer(const QString &developerToken);
    // The bearer of an account: none while signed out, else an access token valid for 60 s more.
    static Bearer bearer(std::shared_ptr<TokenSource> account);

    // The transport over the program's HTTP session: one POST per batch, body discarded.
    static Transport networkTransport(QNetworkAccessManager *session);

    static std::optional<QString> normalizedAppVersion(const QString &version)
    {
        return MetricsVersion::normalizedAppVersion(version);
    }
    static std::optional<QString> osVersionString(const QList<qint64> &numbers)
    {
        return MetricsVersion::osVersionString(numbers);
    }

    const QUrl &url() const { return m_url; }
    const QString &appVersion() const { return m_appVersion; }
    const QString &osVersion() const { return m_osVersion; }

    // Any thread; never blocks beyond a brief lock, never fails.
    void record(const ClientMetricEvent &event);

    // Sends everything recorded before the call (waiting for a send under way) and returns when
    // that sending has ended. Errors are not reported.
    QCoro::Task<> flush();

    // The quit path: flushes for at most `limit` seconds, then abandons whatever is still in
    // flight and stops for good, so nothing of the metrics outlives the call.
    QCoro::Task<> flushForQuit(double limit = 0.5);

    // flushForQuit() for the application's quit path (aboutToQuit, or after the event loop has
    // returned): blocks at most `limit` seconds of the scheduler's time. Never call it from a
    // coroutine: it runs the event loop while it waits.
    void waitForFlushAtQuit(double limit = 0.5);

    // The request for one batch, or none when it cannot be encoded.
    std::optional<std::pair<QNetworkRequest, QByteArray>> makeRequest(const QList<ClientMetricEvent> &events,
                                                                      const QString &token) const;

    bool isSending() const { return m_sending; }

Q_SIGNALS:
    void sendingEnded();

private:
    ClientMetrics(QUrl url, QString appVersion, QString osVersion, Services services, QObject *parent);

    void drainArrivals();
    void enqueue(const ClientMetricEvent &event);
    void timerFired();
    bool startSending();
    QCoro::Task<> runTimer(CancelToken token);
    QCoro::Task<> sendQueued();
    void stop();

    const QUrl m_url;
    const QString m_appVersion;
    const QString m_osVersion;
    const Services m_services;

    std::deque<ClientMetricEvent> m_queue;
    std::mutex m_arrivingMutex;
    QList<ClientMetricEvent> m_arriving; // guarded by m_arrivingMutex
    std::optional<CancelToken> m_timer;
    bool m_sending = false;
    bool m_stopped = false;
    CancelToken m_inFlight; // cancelled on stop: abandons the request under way
};
