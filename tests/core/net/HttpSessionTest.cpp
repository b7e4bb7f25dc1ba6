/*
 * Tests HttpSession over real sockets, mostly against the server process and, where that would
 * answer too much, against a bare local listener. A request is opened as a stream of lines or sent
 * for its whole body; an HTTP error status comes back as a value, while timeouts, cancellation and
 * lost connections come back as a NetworkError. Because waitFor runs the event loop, timers and
 * listeners set up before it do their work during the wait. The last part checks the
 * Accept-Language header by itself.
 */
#include "RowName.h"
#include "ServerProcess.h"

#include "TovrikCore/net/AcceptLanguage.h"
#include "TovrikCore/net/HttpSession.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class HttpSessionAgainstServer : public ::testing::Test
{
protected:
    // A fatal failure here skips the test body, so no request goes to a server that did not start.
    void SetUp() override { ASSERT_TRUE(server.started()) << "tovrik-server did not start"; }

    // A valid request the server answers with a stream. A fault, if given, goes along as a header
    // and makes the server misbehave for this request alone.
    HttpRequest rewriteRequest(const QByteArray &fault = {}) const
    {
        HttpRequest request;
        request.method = "POST";
        request.url = server.url().resolved(QUrl("v1/rewrite"));
        request.headers = {{"Content-Type", "application/json"},
                           {"Authorization", "Bearer " + server.token().toUtf8()}};
        if (!fault.isEmpty())
            request.headers.append({"X-Tovrik-Fault", fault});
        request.body = R"({"text":"teh cat","rewrite":{"kind":"correct"}})";
        request.timeout = 5;
        return request;
    }

    ServerProcess server;
    // The requests above set no Accept-Language, so the value the server logs has to come from
    // this list.
    HttpSession session{[] { return QStringList{"de-CH", "fr"}; }};
};

TEST_F(HttpSessionAgainstServer, StreamsTheBodyLineByLine)
{
    auto stream = QCoro::waitFor(session.open(rewriteRequest()));
    ASSERT_TRUE(stream.has_value()) << stream.error().description().toStdString();
    EXPECT_EQ(stream->status, 200);
    QList<QByteArray> lines;
    for (;;) {
        // next() has three results: a failure, an empty optional for the end of the body, or a
        // line. That is why the line is unwrapped twice below.
        auto line = QCoro::waitFor(stream->lines->next());
        ASSERT_TRUE(line.has_value());
        if (!*line)
            break;
        lines.append(**line);
    }
    EXPECT_EQ(lines.first(), "event: delta");
    // The server sends the corrected text in pieces: "teh cat" starts with "the ", its space
    // included.
    EXPECT_EQ(lines.at(1), R"(data: {"text":"the "})");
    EXPECT_TRUE(lines.contains("event: done"));
    EXPECT_EQ(lines.at(2), "") << "the empty line that ends an event is a line too";
    EXPECT_FALSE(lines.first().endsWith('\r'));
}

TEST_F(HttpSessionAgainstServer, ErrorStatusIsAReplyWithItsBody)
{
    HttpRequest request = rewriteRequest();
    // Replaces the valid token that rewriteRequest() put in.
    request.setHeader("Authorization", "Bearer wrong");
    const auto response = QCoro::waitFor(session.send(request));
    // The outer check passes for a 401: only a request that got no complete reply is an error
    // here.
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 401);
    EXPECT_TRUE(response->body.contains(R"("code":"unauthorized")"));
}

TEST_F(HttpSessionAgainstServer, SendsNoCookieBackAndAddsAcceptLanguage)
{
    HttpRequest first = rewriteRequest("set-cookie");
    const auto cookieReply = QCoro::waitFor(session.send(first));
    ASSERT_TRUE(cookieReply.has_value());
    // Without a cookie from the server, the check below that none is sent back would prove
    // nothing.
    ASSERT_TRUE(cookieReply->header("Set-Cookie").has_value()) << "the fault script sets a cookie";
    ASSERT_TRUE(QCoro::waitFor(session.send(rewriteRequest())).has_value());

    const QJsonArray log = server.requests();
    ASSERT_GE(log.size(), 2);
    for (const QJsonValue &request : log) {
        EXPECT_TRUE(ServerProcess::headerValues(request, "Cookie").isEmpty());
        // The log may hold other paths, so the languages are checked on the rewrites only, the
        // cookies on each entry.
        if (request.toObject().value("path").toString() == "/v1/rewrite")
            EXPECT_EQ(ServerProcess::headerValues(request, "Accept-Language"),
                      QStringList{"de-CH, fr;q=0.9"});
    }
}

TEST_F(HttpSessionAgainstServer, RedirectIsReturnedNotFollowed)
{
    const auto response = QCoro::waitFor(session.send(rewriteRequest("status=307")));
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 307);
    EXPECT_EQ(response->header("Location"), QByteArray("/v1/health"));
    // The status alone would not show that nothing was followed; the server's log shows that the
    // target was not requested.
    for (const QJsonValue &request : server.requests())
        EXPECT_NE(request.toObject().value("path").toString(), "/v1/health");
}

TEST_F(HttpSessionAgainstServer, SilentServerTimesOut)
{
    HttpRequest request = rewriteRequest("stall");
    // Long enough for the headers to arrive on a busy machine, short enough to keep the test quick.
    request.timeout = 1.5;
    auto stream = QCoro::waitFor(session.open(request));
    ASSERT_TRUE(stream.has_value()) << "the headers arrive before the stall";
    // The timeout still applies once the reply is open: it ends the read of a line that does not
    // come.
    const auto line = QCoro::waitFor(stream->lines->next());
    ASSERT_FALSE(line.has_value());
    EXPECT_EQ(line.error().kind, NetworkError::Kind::timedOut);
}

TEST_F(HttpSessionAgainstServer, CancellingAbortsAWaitingRead)
{
    CancelToken cancel;
    // Waiting for the headers first makes sure the cancellation meets a read in progress and not
    // the opening of the stream.
    auto stream = QCoro::waitFor(session.open(rewriteRequest("stall"), cancel));
    ASSERT_TRUE(stream.has_value());
    QTimer::singleShot(50, [cancel] { cancel.cancel(); });
    const auto line = QCoro::waitFor(stream->lines->next());
    ASSERT_FALSE(line.has_value());
    EXPECT_EQ(line.error().kind, NetworkError::Kind::cancelled);
    EXPECT_EQ(line.error().code(), QNetworkReply::OperationCanceledError);
}

TEST_F(HttpSessionAgainstServer, ConnectionClosedMidStreamIsLost)
{
    auto stream = QCoro::waitFor(session.open(rewriteRequest("drop")));
    ASSERT_TRUE(stream.has_value());
    std::optional<NetworkError> failure;
    // Lines sent before the break are read and passed over. A proper end leaves the loop without a
    // failure, which the assertion below then reports, and the count keeps the loop finite.
    for (int i = 0; i < 10 && !failure; ++i) {
        auto line = QCoro::waitFor(stream->lines->next());
        if (!line)
            failure = line.error();
        else if (!*line)
            break;
    }
    ASSERT_TRUE(failure.has_value()) << "a chunked body cut short is a failure, not an end";
    EXPECT_EQ(failure->kind, NetworkError::Kind::connectionLost);
}

TEST_F(HttpSessionAgainstServer, BodyOverTheLimitFails)
{
    // The limit is 16 bytes. The first line, "event: delta", takes 12, so the data line after it
    // goes past the limit.
    const auto response = QCoro::waitFor(session.send(rewriteRequest(), {}, 16));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind, NetworkError::Kind::replyTooLarge);
}

TEST(HttpSession, CancelledBeforeSendingSendsNothing)
{
    // A port that accepts connections: the request could have been sent, so its failure can come
    // only from the token.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    HttpSession session;
    CancelToken cancel;
    cancel.cancel();
    HttpRequest request;
    request.url = QUrl(QString("http://127.0.0.1:%1/").arg(listener.serverPort()));
    const auto response = QCoro::waitFor(session.send(request, cancel));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind, NetworkError::Kind::cancelled);
    EXPECT_FALSE(listener.hasPendingConnections());
}

// A server that is down is no sign of the user being offline.
TEST(HttpSession, ClosedPortIsRefused)
{
    // The listener serves to find a port number and closes at the end of the block, so nothing
    // listens there when the request is made.
    quint16 port = 0;
    {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        port = listener.serverPort();
    }
    HttpSession session;
    HttpRequest request;
    request.url = QUrl(QString("http://127.0.0.1:%1/").arg(port));
    request.timeout = 5;
    const auto response = QCoro::waitFor(session.send(request));
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error().kind, NetworkError::Kind::refused);
}

// A job's chip waits for its request to leave: the wait must end once the body is on its way
// (the listener reads it whole), and no request that left or failed may hold a later wait.
TEST(HttpSession, UntilSentEndsOnceEveryBodyHasLeft)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    HttpSession session;
    EXPECT_TRUE(session.untilSent(60).isReady()) << "nothing in flight: no wait";

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QString("http://127.0.0.1:%1/v1/rewrite").arg(listener.serverPort()));
    request.body = QByteArray(64 * 1024, 'x');
    request.timeout = 30;
    CancelToken cancel;
    // Not waited for: the listener does not answer, so the call stays open until it is cancelled
    // below.
    auto reply = session.open(request, cancel);
    QByteArray received;
    // Connected before the event loop runs, so the listener is ready to read when the connection
    // arrives.
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
        QTcpSocket *socket = listener.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [&, socket] { received += socket->readAll(); });
    });
    auto sent = session.untilSent(60);
    EXPECT_FALSE(sent.isReady()) << "the body leaves from the event loop";
    QCoro::waitFor(std::move(sent));
    EXPECT_TRUE(session.untilSent(60).isReady());
    // The wait ends when the body has left the session, which can be before the listener has read
    // it all. The loop keeps handling events until the body is complete, for at most 30 s.
    const QDeadlineTimer patience(30000);
    // The request's headers come before the body in the same bytes, so only the end is compared.
    while (!received.endsWith(request.body) && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    EXPECT_TRUE(received.endsWith(request.body)) << "the listener got " << received.size() << " bytes";

    cancel.cancel();
    // Waits for the cancelled call to finish, so it is no longer in flight when the closed port is
    // tried.
    EXPECT_FALSE(QCoro::waitFor(std::move(reply)).has_value());

    // A request that fails before its body leaves (a closed port) ends the wait too.
    quint16 closed = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost));
        closed = gone.serverPort();
    }
    request.url = QUrl(QString("http://127.0.0.1:%1/v1/rewrite").arg(closed));
    EXPECT_FALSE(QCoro::waitFor(session.send(request)).has_value());
    EXPECT_TRUE(session.untilSent(60).isReady());
}

// A list of languages and the exact header it must become.
struct LanguageCase
{
    const char *name;
    QStringList languages;
    QByteArray expected;
};

using Rows::PrintTo;

class AcceptLanguage : public ::testing::TestWithParam<LanguageCase>
{
};

TEST_P(AcceptLanguage, WeighsTheTagsInOrder)
{
    // Calls the function directly; no session or server takes part.
    EXPECT_EQ(acceptLanguageHeader(GetParam().languages), GetParam().expected);
}

// The first tag has no weight, and each later one is a tenth lower: the second q=0.9, the ninth
// q=0.2. A tenth tag is left out, so "j" does not appear. An empty list gives "en", so the header
// is not blank. Tags pass through as they are, as "EN_us" shows.
const LanguageCase kAcceptLanguages[] = {
    {"three", {"en-GB", "fr-FR", "de"}, "en-GB, fr-FR;q=0.9, de;q=0.8"},
    {"none", {}, "en"},
    {"one", {"pt-BR"}, "pt-BR"},
    {"nine",
     {"a", "b", "c", "d", "e", "f", "g", "h", "i"},
     "a, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5, g;q=0.4, h;q=0.3, i;q=0.2"},
    {"tenthLeftOut",
     {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
     "a, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5, g;q=0.4, h;q=0.3, i;q=0.2"},
    {"notNormalised", {"EN_us", "x"}, "EN_us, x;q=0.9"},
};

INSTANTIATE_TEST_SUITE_P(Cases, AcceptLanguage, ::testing::ValuesIn(kAcceptLanguages), RowName());

} // namespace
