// The real tovrik-server under hostile load on loopback, bounded in count and time: bodies it
// must refuse unread, memory over many requests with large headers, health while hundreds of
// slow and idle clients hang on, and no credential in any reply or log line. The figures go to
// the test's output.
#include "RawConnection.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string token = "load-test-dev-token-5f2c9a";
const std::string cookieSecret = "cookie-secret-77d1";
const std::string proxySecret = "cHJveHktc2VjcmV0LTQ0"; // base64 of a made-up proxy login

class ServerUnderLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("TOVRIK_SERVER_DEV_TOKEN", QString::fromStdString(token));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // The log goes to a file: a pipe nobody reads while the load runs would stall the server.
        ASSERT_TRUE(logFolder.isValid());
        process.setStandardErrorFile(logFolder.filePath("server.log"));
        process.start(QStringLiteral(TOVRIK_BINARY_DIR "/server/tovrik-server"),
                      {"--port", "0", "--test", "--host", "127.0.0.1"});
        ASSERT_TRUE(process.waitForStarted(10000));
        static const QRegularExpression listening(QStringLiteral("listening on http://127.0.0.1:(\\d+)/"));
        while (!process.canReadLine() && process.waitForReadyRead(10000)) {
        }
        const auto match = listening.match(QString::fromUtf8(process.readLine()));
        ASSERT_TRUE(match.hasMatch());
        port = match.captured(1).toInt();
    }

    void TearDown() override
    {
        process.terminate();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(5000);
        // Every line the server logged, for the credential check.
        QFile file(logFolder.filePath("server.log"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string log = file.readAll().toStdString();
        EXPECT_NE(log.find("GET /v1/health 200"), std::string::npos) << "the server logged its requests";
        for (const std::string &secret : {token, cookieSecret, proxySecret})
            EXPECT_EQ(log.find(secret), std::string::npos) << "a credential reached the log";
    }

    // Resident memory of the server, from /proc.
    long rssKiB() const
    {
        std::ifstream status("/proc/" + std::to_string(process.processId()) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        }
        return -1;
    }

    // Sends one request on a kept-alive connection and reads its whole reply (Content-Length
    // bodies only, which is what these endpoints answer with). Empty on failure.
    static std::string exchange(RawConnection &connection, const std::string &request)
    {
        if (!connection.send(request))
            return {};
        std::string reply = connection.receive(10s, "\r\n\r\n");
        const std::size_t headEnd = reply.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return {};
        const std::size_t lengthAt = reply.find("Content-Length: ");
        const std::size_t length = lengthAt < headEnd ? std::stoul(reply.substr(lengthAt + 16)) : 0;
        while (reply.size() < headEnd + 4 + length && !connection.closedByServer)
            reply += connection.receive(10s, {});
        return reply;
    }

    std::string health(std::chrono::milliseconds *took = nullptr)
    {
        const auto started = Clock::now();
        RawConnection probe(port);
        std::string reply = exchange(probe, "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        if (took)
            *took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
        return reply;
    }

    QTemporaryDir logFolder;
    QProcess process;
    int port = 0;
};

TEST_F(ServerUnderLoad, RefusesChunkedAndOversizedBodiesUnread)
{
    const long before = rssKiB();
    const std::string megabyte(1 << 20, 'x');
    std::vector<std::thread> senders;
    std::atomic<int> refusedChunked{0}, refusedLarge{0};
    std::atomic<long> sentBytes{0};
    for (int i = 0; i < 8; ++i) {
        senders.emplace_back([&, i] {
            RawConnection connection(port);
            const bool chunked = i % 2 == 0;
            connection.send(
                chunked ? "POST /v1/rewrite HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                        : "POST /v1/metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 104857600\r\n\r\n");
            // Then 100 MB of body, as the attacker would, until the server stops taking it.
            for (int mb = 0; mb < 100; ++mb) {
                const std::string piece = chunked ? "100000\r\n" + megabyte + "\r\n" : megabyte;
                if (!connection.send(piece))
                    break;
                sentBytes += long(piece.size());
            }
            const int status = RawConnection::statusOf(connection.receive(5s, "\r\n\r\n"));
            (chunked ? refusedChunked : refusedLarge) += status == (chunked ? 411 : 413);
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    const long after = rssKiB();
    std::cout << "[ figures  ] refused unread: " << refusedChunked << " chunked (411), " << refusedLarge
              << " oversized (413); clients pushed " << sentBytes / (1 << 20) << " MiB before the close; RSS "
              << before / 1024 << " -> " << after / 1024 << " MiB\n";
    EXPECT_EQ(refusedChunked, 4);
    EXPECT_EQ(refusedLarge, 4);
    EXPECT_LT(sentBytes, 8L * (32 << 20)) << "the server closed the connections instead of reading on";
    EXPECT_LT(after - before, 16 * 1024) << "KiB";
    EXPECT_NE(health().find("200 OK"), std::string::npos);
}

TEST_F(ServerUnderLoad, MemoryStaysFlatOverTenThousandRequestsWithLargeHeaders)
{
    std::string headers;
    for (int i = 0; i < 60; ++i)
        headers += "X-Filler-" + std::to_string(i) + ": " + std::string(480, char('a' + i % 26)) + "\r\n";
    const std::string request = "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: s=" + cookieSecret +
                                "\r\nProxy-Authorization: Basic " + proxySecret + "\r\n" + headers + "\r\n";
    const auto run = [&](int count) {
        std::atomic<int> ok{0};
        std::vector<std::thread> clients;
        for (int t = 0; t < 8; ++t) {
            clients.emplace_back([&] {
                std::optional<RawConnection> connection;
                for (int i = 0; i < count / 8; ++i) {
                    if (!connection || connection->closedByServer)
                        connection.emplace(port);
                    const std::string reply = exchange(*connection, request);
                    ok += reply.find("HTTP/1.1 200") == 0;
                    if (reply.find("Connection: close") != std::string::npos)
                        connection.reset();
                }
            });
        }
        for (std::thread &client : clients)
            client.join();
        return int(ok);
    };
    // The first thousand fill the test mode's request log to its bound.
    EXPECT_EQ(run(1'600), 1'600);
    const long before = rssKiB();
    const auto started = Clock::now();
    EXPECT_EQ(run(10'000), 10'000);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
    const long after = rssKiB();
    std::cout << "[ figures  ] 10000 requests of " << request.size() / 1024 << " KiB heads in "
              << took.count() << " ms; RSS " << before / 1024 << " -> " << after / 1024 << " MiB\n";
    EXPECT_LT(after - before, 8 * 1024) << "KiB";

    // Nothing the client sent as a credential comes back, not even in the request log.
    RawConnection reader(port);
    const std::string log =
        exchange(reader, "GET /v1/debug/requests HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n");
    EXPECT_EQ(RawConnection::statusOf(log), 200);
    for (const std::string &secret : {token, cookieSecret, proxySecret})
        EXPECT_EQ(log.find(secret), std::string::npos);
    RawConnection anonymous(port);
    EXPECT_EQ(RawConnection::statusOf(exchange(anonymous, "GET /v1/debug/requests HTTP/1.1\r\n\r\n")), 401);
}

TEST_F(ServerUnderLoad, AnswersHealthWithinASecondWhileSlowAndIdleClientsHangOn)
{
    std::vector<RawConnection> idle, slow;
    for (int i = 0; i < 200; ++i) {
        idle.emplace_back(port);
        slow.emplace_back(port);
        slow.back().send("POST /v1/rewrite HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n");
    }
    // The slow ones go on trickling their heads, a byte at a time, while the probes run.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (RawConnection &connection : slow)
                connection.send("X");
            std::this_thread::sleep_for(200ms);
        }
    });
    std::chrono::milliseconds worst{0};
    int answered = 0;
    for (int probe = 0; probe < 10; ++probe) {
        std::chrono::milliseconds took{0};
        answered += health(&took).find("HTTP/1.1 200") == 0;
        worst = std::max(worst, took);
    }
    done = true;
    trickle.join();
    std::cout << "[ figures  ] with 200 slow and 200 idle clients: " << answered
              << " of 10 health probes answered, slowest " << worst.count() << " ms\n";
    EXPECT_EQ(answered, 10);
    EXPECT_LT(worst, 1000ms);
}

} // namespace
