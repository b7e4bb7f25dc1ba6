/*
 * Runs the metrics queue against a scripted server, with time moved by hand, and checks when
 * events go out, in which batches and with which token. Recorded events reach the queue through
 * the event loop, so a test has to call settle(), advance the scheduler or wait for a flush before
 * it looks at the sent list. The queue sends once ten events wait or thirty seconds have passed,
 * at most twenty events to a request. The last tests cover creation and the two sources of a
 * bearer token.
 */
#include "TovrikCore/metrics/ClientMetrics.h"
#include "TovrikCore/metrics/ClientMetricsBatch.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using E = ClientMetricEvent;

namespace client_metrics_test {

// Events told apart by their duration.
E event(int n)
{
    return E{E::RewriteEvent{E::RewriteKind::correct, E::RewriteOutcome::applied, n}};
}

QList<qint64> durations(const QList<E> &events)
{
    QList<qint64> result;
    for (const E &e : events)
        result.append(std::get<E::RewriteEvent>(e.value).durationMs);
    return result;
}

// Leaves out the upper end, as recordRange does, so range(0, 9) is what recordRange(0, 9) should
// produce.
QList<qint64> range(int from, int to)
{
    QList<qint64> result;
    for (int i = from; i < to; ++i)
        result.append(i);
    return result;
}

struct Sent
{
    HttpRequest request;
    ClientMetricsBatch batch;
};

// A scripted server: each request is recorded, answered after `serverDelay` seconds of virtual
// time with the next scripted status (200 once the script is used up).
class MetricsQueue : public ::testing::Test
{
protected:
    VirtualScheduler scheduler;
    QList<Sent> sent;
    QList<qint64> statuses;
    double serverDelay = 0;
    std::optional<QString> token = QStringLiteral("dev-token");
    int tokenRequests = 0;
    // Declared last and so destroyed first, while the scheduler and the other fields that its
    // services reach through pointers still exist.
    std::unique_ptr<ClientMetrics> metrics;

    // A static coroutine that takes its arguments by value: the pointer and the request are copied
    // into the coroutine's frame and so outlive the lambda call that started it, even while the
    // answer is delayed.
    static QCoro::Task<std::optional<qint64>> answer(MetricsQueue *self, HttpRequest request)
    {
        const auto batch = ClientMetricsBatch::decode(request.body);
        EXPECT_TRUE(batch.has_value());
        // Recorded before the delay, so the sent list counts requests that have started, answered
        // or not. A body that fails to decode still gets an entry, with an empty batch.
        self->sent.append({request, batch.value_or(ClientMetricsBatch{})});
        const qint64 status = self->statuses.isEmpty() ? 200 : self->statuses.takeFirst();
        if (self->serverDelay > 0)
            co_await self->scheduler.sleep(self->serverDelay);
        co_return status;
    }

    static QCoro::Task<std::optional<QString>> giveToken(MetricsQueue *self)
    {
        ++self->tokenRequests;
        co_return self->token;
    }

    ClientMetrics::Services services()
    {
        return {[this] { return giveToken(this); },
                [this](HttpRequest request, CancelToken) { return answer(this, std::move(request)); },
                &scheduler, [] { return QByteArray("en-GB, fr;q=0.9"); }};
    }

    void SetUp() override
    {
        metrics =
            ClientMetrics::create(QUrl("https://tovrik.example/api"), " 1.4.2+57 ", {6, 1, 0}, services());
        ASSERT_TRUE(metrics);
    }

    void recordRange(int from, int to)
    {
        for (int i = from; i < to; ++i)
            metrics->record(event(i));
    }

    // Runs the queued hand-overs (arrival, start of a send loop) without moving virtual time.
    static void settle()
    {
        // Handling one hand-over can post the next, so a single round might stop halfway.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    QList<qint64> sentDurations(int index) const { return durations(sent.at(index).batch.events); }
};

TEST_F(MetricsQueue, NineEventsWaitForTheTimerAndATenthSendsAtOnce)
{
    recordRange(0, 9);
    scheduler.advance(29.9);
    EXPECT_TRUE(sent.isEmpty());
    scheduler.advance(0.1);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sentDurations(0), range(0, 9));

    // Nine new events, 9 to 17, stay below the threshold for the ten seconds; event 18 is the
    // tenth and sends them without any move of the clock.
    recordRange(9, 18);
    scheduler.advance(10);
    EXPECT_EQ(sent.size(), 1);
    metrics->record(event(18));
    settle();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sentDurations(1), range(9, 19));
    // The timer the ninth-before-last event started finds nothing left.
    scheduler.advance(30);
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(MetricsQueue, TwentyFiveEventsGoOutAsTwentyThenFiveEachWithItsOwnToken)
{
    // All 25 are recorded before the event loop runs, so the send loop finds them together and
    // takes twenty, then the remaining five.
    recordRange(0, 25);
    settle();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sentDurations(0), range(0, 20));
    EXPECT_EQ(sentDurations(1), range(20, 25));
    EXPECT_EQ(tokenRequests, 2);
}

TEST_F(MetricsQueue, RequestsCarryTheBatchHeadersAndToken)
{
    recordRange(0, 10);
    settle();
    ASSERT_EQ(sent.size(), 1);
    const HttpRequest &request = sent.at(0).request;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, QUrl("https://tovrik.example/api/v1/metrics"));
    EXPECT_EQ(request.headers, (HttpHeaders{{"Content-Type", "application/json"},
                                            {"Accept-Language", "en-GB, fr;q=0.9"},
                                            {"Authorization", "Bearer dev-token"}}));
    EXPECT_EQ(request.timeout, 5.0);
    const ClientMetricsBatch &batch = sent.at(0).batch;
    EXPECT_EQ(batch.platform, "linux");
    EXPECT_EQ(batch.appVersion, "1.4.2");
    EXPECT_EQ(batch.osVersion, "6.1.0");
}

TEST_F(MetricsQueue, WithoutATokenTheWholeQueueIsDropped)
{
    token.reset();
    recordRange(0, 12);
    settle();
    EXPECT_TRUE(sent.isEmpty());
    // A token that turns up later must not bring back the twelve events: only event 99, recorded
    // afterwards, is sent.
    token = QStringLiteral("later");
    metrics->record(event(99));
    QCoro::waitFor(metrics->flush());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sentDurations(0), QList<qint64>{99});
}

TEST_F(MetricsQueue, EventsArrivingWhileTheServerWaitsAreCappedAtTheNewestFifty)
{
    serverDelay = 1;
    recordRange(0, 10);
    settle();
    ASSERT_EQ(sent.size(), 1);
    recordRange(100, 160);
    settle();
    scheduler.advance(5);
    // Of the sixty events 100 to 159 the oldest ten are dropped, which leaves 110 to 159. They go
    // out as 20, 20 and 10 after the first request, four in all, and the five seconds cover four
    // answers of one second each.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(sentDurations(1) + sentDurations(2) + sentDurations(3), range(110, 160));
}

TEST_F(MetricsQueue, AnEventDuringASendGoesWithTheSameLoopAndItsTimerFindsNothing)
{
    serverDelay = 1;
    recordRange(0, 10);
    settle();
    metrics->record(event(50));
    settle();
    // The first answer arrives after one second, and the running loop then takes event 50 although
    // it is alone and its thirty seconds are not over.
    scheduler.advance(1);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sentDurations(1), QList<qint64>{50});
    scheduler.advance(60);
    EXPECT_EQ(sent.size(), 2);
}

TEST_F(MetricsQueue, AFailedBatchIsNotRetriedAndTheNextStillGoes)
{
    // Only the first request gets the 500; the script is then empty and the second is answered
    // with 200.
    statuses = {500};
    recordRange(0, 10);
    settle();
    recordRange(10, 20);
    settle();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sentDurations(0), range(0, 10));
    EXPECT_EQ(sentDurations(1), range(10, 20));
}

TEST_F(MetricsQueue, FlushSendsAtOnceAndCancelsTheTimer)
{
    // With nothing queued a flush neither sends a request nor asks for a token.
    QCoro::waitFor(metrics->flush());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(tokenRequests, 0);

    recordRange(0, 3);
    QCoro::waitFor(metrics->flush());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sentDurations(0), range(0, 3));
    scheduler.advance(60);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_EQ(scheduler.sleeperCount(), 0);
}

TEST_F(MetricsQueue, FlushWaitsForTheLoopInFlightThenSendsWhatArrived)
{
    serverDelay = 1;
    recordRange(0, 10);
    settle();
    ASSERT_EQ(sent.size(), 1);
    auto flush = metrics->flush();
    // Recorded after flush() was called but before the first answer, so the waiting flush still
    // has to send these two.
    recordRange(10, 12);
    settle();
    EXPECT_FALSE(flush.isReady());
    // The first second ends the request in flight and lets the second one start; the next second
    // answers that one, and only then is the flush done.
    scheduler.advance(1);
    scheduler.advance(1);
    EXPECT_TRUE(flush.isReady());
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sentDurations(1), range(10, 12));
}

// The queue ending under a flush that waits for a send (the program quitting) ends the flush at once:
// nothing would ever resume it later.
TEST_F(MetricsQueue, ItsEndEndsAFlushThatWaitsForASend)
{
    serverDelay = 1;
    recordRange(0, 10);
    settle();
    ASSERT_EQ(sent.size(), 1);
    auto flush = metrics->flush();
    settle();
    EXPECT_FALSE(flush.isReady());
    metrics.reset();
    EXPECT_TRUE(flush.isReady());
}

TEST_F(MetricsQueue, EventsFromSeveralThreadsAllArriveInTheirThreadsOrder)
{
    constexpr int threads = 4;
    constexpr int perThread = 5;
    std::vector<std::thread> workers;
    // Each thread numbers its events from its own hundred, so d / 100 below gives the thread back:
    // 203 is the fourth event of thread 2. The order between threads is left open, and only the
    // order within each is checked.
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int i = 0; i < perThread; ++i)
                metrics->record(event(t * 100 + i));
        });
    for (auto &w : workers)
        w.join();
    // The workers are joined first, so every record() call has returned before the flush. The
    // twenty events just fill one batch, which is why a single request is expected; more threads
    // or events would need more.
    QCoro::waitFor(metrics->flush());
    ASSERT_EQ(sent.size(), 1);
    const QList<qint64> all = sentDurations(0);
    ASSERT_EQ(all.size(), threads * perThread);
    for (int t = 0; t < threads; ++t) {
        QList<qint64> ofThread;
        for (qint64 d : all)
            if (d / 100 == t)
                ofThread.append(d);
        EXPECT_EQ(ofThread, range(t * 100, t * 100 + perThread));
    }
}

TEST(ClientMetricsCreation, RefusesVersionsThatMayNotBeSent)
{
    VirtualScheduler scheduler;
    const auto make = [&](const QString &app, const QList<qint64> &os) {
        return ClientMetrics::create(
            QUrl("https://tovrik.example/"), app, os,
            {ClientMetrics::bearer(QStringLiteral("t")),
             [](HttpRequest, CancelToken) -> QCoro::Task<std::optional<qint64>> { co_return 200; },
             &scheduler,
             {}});
    };
    // Creation gives a null pointer when either version is refused, so no queue exists that could
    // send a bad one.
    EXPECT_FALSE(make("1.4", {6, 1, 0}));
    EXPECT_FALSE(make("1.4.2\n", {6, 1, 0}));
    EXPECT_FALSE(make("1.4.2", {}));
    const auto metrics = make(" 1.4.2+57 ", {6, 1, 0});
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->appVersion(), "1.4.2");
    // The base path's trailing slash is not doubled: "/" leads to /v1/metrics, just as "/api"
    // leads to /api/v1/metrics in the fixture.
    EXPECT_EQ(metrics->url(), QUrl("https://tovrik.example/v1/metrics"));
}

class FakeAccount : public ClientMetrics::TokenSource
{
public:
    bool signedOut = false;
    std::optional<QString> token;
    // The validity in seconds that each call asked for, which also shows how often a token was
    // requested.
    QList<double> asked;
    bool isSignedOut() const override { return signedOut; }
    QCoro::Task<std::optional<QString>> accessToken(double minimumValidity) override
    {
        asked.append(minimumValidity);
        co_return token;
    }
};

TEST(ClientMetricsBearer, DeveloperTokenOrAnAccountTokenValidForAMinute)
{
    EXPECT_EQ(QCoro::waitFor(ClientMetrics::bearer(QStringLiteral("dev"))()), "dev");

    auto account = std::make_shared<FakeAccount>();
    const ClientMetrics::Bearer bearer = ClientMetrics::bearer(account);
    // Changed after the bearer was made: the account is shared and its state is read anew at each
    // call. Signed out, it is not asked for a token even though it has one.
    account->signedOut = true;
    account->token = "jwt";
    EXPECT_EQ(QCoro::waitFor(bearer()), std::nullopt);
    EXPECT_TRUE(account->asked.isEmpty());

    account->signedOut = false;
    EXPECT_EQ(QCoro::waitFor(bearer()), "jwt");
    account->token.reset(); // the token request failed
    EXPECT_EQ(QCoro::waitFor(bearer()), std::nullopt);
    // Two entries for three calls, since the signed-out one never reached accessToken; the failed
    // request still counts.
    EXPECT_EQ(account->asked, (QList<double>{60.0, 60.0}));
}

} // namespace client_metrics_test
