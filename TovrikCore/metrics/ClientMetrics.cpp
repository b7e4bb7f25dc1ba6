#include "TovrikCore/metrics/ClientMetrics.h"
#include "TovrikCore/lang/PreferredLanguages.h"
#include "TovrikCore/metrics/ClientMetricsBatch.h"
#include "TovrikCore/net/AcceptLanguage.h"
#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/SignalWait.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>

namespace {

// The minimum time an access token must still be valid when a batch goes out.
constexpr double tokenMinimumValidity = 60.0;

QUrl metricsUrl(QUrl base)
{
    QString path = base.path();
    if (!path.endsWith(u'/'))
        base.setPath(path + u'/');
    return base.resolved(QUrl(QStringLiteral("v1/metrics")));
}

// The server answers a metrics batch with an empty body; more than this is not read.
constexpr qint64 maxReplyBody = 64 * 1024;

QCoro::Task<std::optional<qint64>> post(HttpSession *session, HttpRequest request, CancelToken cancel)
{
    const auto response = co_await session->send(std::move(request), std::move(cancel), maxReplyBody);
    if (!response)
        co_return std::nullopt;
    co_return response->status;
}

QCoro::Task<std::optional<QString>> accountToken(std::shared_ptr<ClientMetrics::TokenSource> account)
{
    if (account->isSignedOut())
        co_return std::nullopt;
    co_return co_await account->accessToken(tokenMinimumValidity);
}

QCoro::Task<std::optional<QString>> fixedToken(QString token)
{
    co_return token;
}

} // namespace

std::unique_ptr<ClientMetrics> ClientMetrics::create(const QUrl &baseURL, const QString &appVersion,
                                                     const QList<qint64> &osVersion, Services services)
{
    const auto app = normalizedAppVersion(appVersion);
    if (!app)
        return nullptr;
    const auto os = osVersionString(osVersion);
    if (!os)
        return nullptr;
    Q_ASSERT(services.bearer && services.transport && services.scheduler);
    return std::unique_ptr<ClientMetrics>(
        new ClientMetrics(metricsUrl(baseURL), *app, *os, std::move(services)));
}

std::unique_ptr<ClientMetrics> ClientMetrics::create(const QUrl &baseURL, const QString &appVersion,
                                                     const QList<qint64> &osVersion, Bearer bearer)
{
    return create(baseURL, appVersion, osVersion,
                  {std::move(bearer), sessionTransport(HttpSession::shared()), &Scheduler::system(), {}});
}

ClientMetrics::ClientMetrics(QUrl url, QString appVersion, QString osVersion, Services services)
    : m_url(std::move(url)), m_appVersion(std::move(appVersion)), m_osVersion(std::move(osVersion)),
      m_services(std::move(services))
{
}

ClientMetrics::~ClientMetrics()
{
    stop();
}

ClientMetrics::Bearer ClientMetrics::bearer(const QString &developerToken)
{
    return [developerToken] { return fixedToken(developerToken); };
}

ClientMetrics::Bearer ClientMetrics::bearer(std::shared_ptr<TokenSource> account)
{
    return [account] { return accountToken(account); };
}

ClientMetrics::Transport ClientMetrics::sessionTransport(HttpSession &session)
{
    return [session = &session](HttpRequest request, CancelToken cancel) {
        return post(session, std::move(request), std::move(cancel));
    };
}

void ClientMetrics::record(const ClientMetricEvent &event)
{
    {
        std::lock_guard lock(m_arrivingMutex);
        m_arriving.append(event);
    }
    // Whichever of these queued calls runs first moves every arrived event, in arrival order.
    QMetaObject::invokeMethod(this, &ClientMetrics::drainArrivals, Qt::QueuedConnection);
}

void ClientMetrics::drainArrivals()
{
    QList<ClientMetricEvent> arrived;
    {
        std::lock_guard lock(m_arrivingMutex);
        arrived.swap(m_arriving);
    }
    if (m_stopped)
        return;
    for (const ClientMetricEvent &event : std::as_const(arrived))
        enqueue(event);
}

void ClientMetrics::enqueue(const ClientMetricEvent &event)
{
    m_queue.push_back(event);
    while (m_queue.size() > size_t(maxQueued))
        m_queue.pop_front();
    if (m_queue.size() >= size_t(sendThreshold)) {
        startSending();
        return;
    }
    if (m_timer)
        return;
    m_timer = CancelToken();
    runTimer(*m_timer);
}

QCoro::Task<> ClientMetrics::runTimer(CancelToken token)
{
    // The timer holds the queue only weakly: once the queue is gone it ends quietly.
    QPointer self(this);
    Scheduler *scheduler = m_services.scheduler;
    const bool elapsed = co_await scheduler->sleep(flushInterval, token);
    if (!elapsed || !self)
        co_return;
    timerFired();
}

void ClientMetrics::timerFired()
{
    m_timer.reset();
    startSending();
}

bool ClientMetrics::startSending()
{
    if (m_sending || m_queue.empty() || m_stopped)
        return false;
    m_sending = true;
    // The loop begins once the current turn is over, so that every event arriving in this turn
    // can join its first batch.
    QMetaObject::invokeMethod(
        this, [this] { sendQueued(); }, Qt::QueuedConnection);
    return true;
}

QCoro::Task<> ClientMetrics::sendQueued()
{
    QPointer self(this);
    while (!m_queue.empty()) {
        // Asked afresh for every batch: an access token may expire between two batches.
        const std::optional<QString> token = co_await m_services.bearer();
        if (!self)
            co_return;
        if (m_stopped)
            break;
        if (!token) {
            m_queue.clear();
            break;
        }
        // Taken only now, so that events that came in while the token was fetched can join.
        const qsizetype count = std::min<qsizetype>(qsizetype(m_queue.size()), ClientMetricsBatch::maxEvents);
        QList<ClientMetricEvent> batch(m_queue.begin(), m_queue.begin() + count);
        m_queue.erase(m_queue.begin(), m_queue.begin() + count);
        auto request = makeRequest(batch, *token);
        if (!request)
            continue;
        // Neither the status nor a failure matters: a batch is never sent twice.
        co_await m_services.transport(std::move(*request), m_inFlight);
        if (!self)
            co_return;
        if (m_stopped)
            break;
    }
    m_sending = false;
    Q_EMIT sendingEnded();
}

std::optional<HttpRequest> ClientMetrics::makeRequest(const QList<ClientMetricEvent> &events,
                                                      const QString &token) const
{
    const ClientMetricsBatch batch{QString::fromLatin1(ClientMetricsBatch::thisPlatform), m_appVersion,
                                   m_osVersion, events};
    HttpRequest request;
    request.body = batch.encode();
    if (request.body.isEmpty())
        return std::nullopt;
    request.method = "POST";
    request.url = m_url;
    request.timeout = requestTimeout;
    const QByteArray languages =
        m_services.acceptLanguage ? m_services.acceptLanguage() : acceptLanguageHeader(preferredLanguages());
    request.headers = {{"Content-Type", "application/json"},
                       {"Accept-Language", languages},
                       {"Authorization", "Bearer " + token.toUtf8()}};
    return request;
}

QCoro::Task<> ClientMetrics::flush()
{
    drainArrivals();
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    // A false wait means the queue has gone (the application is ending): nothing is left to wait for.
    // (The outcome is read into a variable first: gcc 12 miscompiles a co_await inside an if.)
    while (m_sending) {
        const bool ended = co_await nextSignal(this, &ClientMetrics::sendingEnded);
        if (!ended)
            co_return;
    }
    if (!startSending())
        co_return;
    co_await nextSignal(this, &ClientMetrics::sendingEnded);
}

namespace {

QCoro::Task<> flushThenWake(QPointer<ClientMetrics> metrics, std::shared_ptr<bool> done, CancelToken wake)
{
    if (metrics)
        co_await metrics->flush();
    *done = true;
    wake.cancel();
}

} // namespace

QCoro::Task<> ClientMetrics::flushForQuit(double limit)
{
    QPointer self(this);
    auto done = std::make_shared<bool>(false);
    CancelToken flushEnded;
    flushThenWake(this, done, flushEnded);
    if (!*done)
        co_await m_services.scheduler->sleep(limit, flushEnded);
    if (self && !*done)
        stop();
}

void ClientMetrics::waitForFlushAtQuit(double limit)
{
    QCoro::waitFor(flushForQuit(limit));
    // Abandoned replies were handed to deleteLater; delete them now, as the event loop that
    // would have done it has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ClientMetrics::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_queue.clear();
    {
        std::lock_guard lock(m_arrivingMutex);
        m_arriving.clear();
    }
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    // Last: aborting the request resumes the send loop, which now finds the queue stopped.
    m_inFlight.cancel();
}
