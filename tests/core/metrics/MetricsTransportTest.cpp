/*
 * Sends metrics over real sockets to a small HTTP server on the same thread and checks what
 * arrives, what comes back and what a quit leaves behind. The client posts through a
 * QNetworkAccessManager, the server stores each complete request, and the tests read that list and
 * the manager's remaining replies. Because both ends share one event loop, a request moves only
 * while a test is waiting. Timeouts run on a scheduler passed in, so a virtual one can step right
 * up to the quit limit.
 */
#include "TovrikCore/metrics/ClientMetrics.h"
#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A loopback HTTP server on the test's own event loop that either answers every complete
// request with `status` or, with status 0, never answers at all.
class TinyServer
{
public:
    explicit TinyServer(int status) : m_status(status)
    {
        // No port is given, so the system picks a free one and url() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // One buffer per connection, shared with the handler so it lives as long as the
                // handler does.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    // A request may come in several pieces, so nothing is recorded or answered
                    // until its whole body is here.
                    if (!complete(*buffer))
                        return;
                    requests.append(*buffer);
                    buffer->clear();
                    // With status 0 the request is recorded but the socket stays open and silent.
                    // Otherwise the Content-Length of 2 covers the body "no", so the client can
                    // finish without waiting for a close.
                    if (m_status)
                        socket->write(QByteArray("HTTP/1.1 ") + QByteArray::number(m_status) +
                                      " Status\r\nContent-Length: 2\r\nConnection: close\r\n\r\nno");
                });
            }
        });
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort())); }

    QByteArrayList requests;

private:
    static bool complete(const QByteArray &data)
    {
        const qsizetype headerEnd = data.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return false;
        // Lowercasing leaves every offset unchanged, so positions found in the copy also hold in
        // data.
        const qsizetype lengthAt = data.toLower().indexOf("content-length:");
        const qsizetype lineEnd = data.indexOf("\r\n", lengthAt);
        // 15 is the length of "content-length:". Without that header the body counts as empty and
        // the request ends at the blank line.
        const int length =
            lengthAt < 0 ? 0 : data.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toInt();
        return data.size() >= headerEnd + 4 + length;
    }

    // Declared after requests and so destroyed first, along with its child sockets, while the list
    // their handlers append to still exists.
    QTcpServer m_server;
    int m_status;
};

ClientMetricEvent anEvent()
{
    return ClientMetricEvent::updater(ClientMetricEvent::UpdaterAction::check,
                                      ClientMetricEvent::UpdaterOutcome::upToDate);
}

// The session and scheduler are passed by address, so callers declare them before the metrics
// object and they outlive it.
std::unique_ptr<ClientMetrics> metricsFor(const QUrl &url, QNetworkAccessManager &session,
                                          Scheduler &scheduler)
{
    return ClientMetrics::create(url, "1.4.2", {6, 1, 0},
                                 {ClientMetrics::bearer(QStringLiteral("dev-token")),
                                  ClientMetrics::networkTransport(&session), &scheduler,
                                  [] { return QStringLiteral("en-GB"); }});
}

bool holdsReplies(const QNetworkAccessManager &session)
{
    // Runs pending deleteLater() calls first; otherwise a reply that was already released would
    // still be found as a child of the session.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return !session.findChildren<QNetworkReply *>().isEmpty();
}

TEST(MetricsTransport, PostsTheBatchAndReportsAnyStatus)
{
    TinyServer server(500);
    QNetworkAccessManager session;
    VirtualScheduler scheduler;
    auto metrics = metricsFor(server.url(), session, scheduler);
    metrics->record(anEvent());
    QCoro::waitFor(metrics->flush());
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray request = server.requests.at(0);
    EXPECT_TRUE(request.startsWith("POST /v1/metrics HTTP/1.1\r\n"));
    EXPECT_TRUE(request.contains("Authorization: Bearer dev-token\r\n"));
    EXPECT_TRUE(request.contains("Content-Type: application/json\r\n"));
    // Only the end of the body is compared, so the fields in front of the events are left open.
    EXPECT_TRUE(request.endsWith(R"("events":[{"kind":"updater","action":"check","outcome":"upToDate"}]})"));
    EXPECT_FALSE(holdsReplies(session));

    // Calls the transport directly to see its result: an HTTP error such as 500 is a value, while
    // a failed connection gives nullopt.
    const auto transport = ClientMetrics::networkTransport(&session);
    EXPECT_EQ(QCoro::waitFor(transport(QNetworkRequest(server.url()), "{}", {})), 500);
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    const QUrl nobody(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    // Listening and then closing yields a port that nobody answers on.
    closed.close();
    EXPECT_EQ(QCoro::waitFor(transport(QNetworkRequest(nobody), "{}", {})), std::nullopt);
}

TEST(MetricsQuit, AHangingServerHoldsTheQuitOnlyUntilTheLimit)
{
    TinyServer server(0);
    QNetworkAccessManager session;
    VirtualScheduler scheduler;
    auto metrics = metricsFor(server.url(), session, scheduler);
    metrics->record(anEvent());
    auto quit = metrics->flushForQuit(0.5);
    // The request needs real time to cross the socket, but the virtual clock stands still
    // meanwhile, so none of the 0.5 seconds is used up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests.size() == 1; }, 10000));
    scheduler.advance(0.49);
    EXPECT_FALSE(quit.isReady());
    // 0.49 + 0.01 reaches the limit of 0.5 exactly, and the quit is ready at that step without
    // further waiting.
    scheduler.advance(0.01);
    EXPECT_TRUE(quit.isReady());
    EXPECT_FALSE(metrics->isSending());
    EXPECT_FALSE(holdsReplies(session));
    // Stopped for good: later events go nowhere.
    metrics->record(anEvent());
    QCoro::waitFor(metrics->flush());
    EXPECT_EQ(server.requests.size(), 1);
}

TEST(MetricsQuit, TheApplicationsQuitCallReturnsWithNothingInFlight)
{
    TinyServer server(0);
    QNetworkAccessManager session;
    auto metrics = metricsFor(server.url(), session, Scheduler::system());
    metrics->record(anEvent());
    // Runs on the system scheduler, so against the silent server this call really waits.
    metrics->waitForFlushAtQuit(0.5);
    EXPECT_LE(server.requests.size(), 1); // whether it got there in time is up to the machine
    EXPECT_FALSE(metrics->isSending());
    EXPECT_FALSE(holdsReplies(session));
}

} // namespace
