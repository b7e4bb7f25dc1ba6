// The callback socket under many connections, as a misbehaving program of the same user could make
// them: what a connection took goes when it closes, only a few are held open at once, and an idle
// one is closed; a later start still gets through.
#include "ChannelSession.h"
#include "Tovrik/account/CallbackChannel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A connection to the channel's socket that sends exactly what it is told.
class Client
{
public:
    Client()
    {
        const QByteArray path = QFile::encodeName(CallbackChannel::socketPath());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return m_fd >= 0; }
    void send(const std::string &bytes)
    {
        [[maybe_unused]] const auto sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Waits for the program's answer or its end of the connection; what came, empty when it closed.
    std::string answer(int timeoutMs)
    {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0)
            return "(no answer)";
        char buffer[64];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, size_t(n)) : std::string();
    }
    // Whether the program has closed its end, waiting at most `timeoutMs`.
    bool closedByProgram(int timeoutMs)
    {
        pollfd ready{m_fd, POLLIN, 0};
        if (::poll(&ready, 1, timeoutMs) <= 0)
            return false;
        char byte;
        return ::recv(m_fd, &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    int m_fd = -1;
};

class CallbackChannelFlood : public ChannelSession
{
protected:
    CallbackChannelFlood() : ChannelSession(":43") {}

    static int connectionsHeld(const CallbackChannel &channel)
    {
        return int(channel.findChildren<QLocalSocket *>().size());
    }
    // Everything the channel owns, and everything the event loop holds for it (timers).
    static int objectsOf(const CallbackChannel &channel)
    {
        return int(channel.findChildren<QObject *>().size() +
                   QAbstractEventDispatcher::instance()->findChildren<QObject *>().size());
    }
};

TEST_F(CallbackChannelFlood, ClosedConnectionsLeaveNothingBehind)
{
    CallbackChannel channel;
    ASSERT_EQ(channel.claim(), CallbackChannel::Claim::listening);
    QSignalSpy handOvers(&channel, &CallbackChannel::handOverReceived);
    QCoreApplication::processEvents();
    const int before = objectsOf(channel);

    // Every kind of connection, each closed by its sender: nothing sent, half a line, a whole
    // hand-over answered, an oversized line.
    constexpr int kConnections = 2000;
    const int answered = whileServing([] {
        int ok = 0;
        for (int i = 0; i < kConnections; ++i) {
            Client client;
            if (!client.connected())
                continue;
            switch (i % 4) {
            case 0:
                break;
            case 1:
                client.send("tovrik://auth/callback?state=");
                break;
            case 2:
                client.send("hand-over\n");
                ok += client.answer(5000) == "ok\n";
                break;
            case 3:
                client.send(std::string(CallbackChannel::maxCallbackBytes + 100, 'x'));
                break;
            }
        }
        return ok;
    });
    EXPECT_EQ(answered, kConnections / 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return handOvers.size() == kConnections / 4; }, 10000));

    // Once the closings are read, nothing of the closed connections is left: no socket, no buffer,
    // no timer still waiting to fire for a connection that is gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return connectionsHeld(channel) == 0; }, 10000))
        << connectionsHeld(channel) << " connections still held";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(objectsOf(channel), before);
}

TEST_F(CallbackChannelFlood, OnlyAFewConnectionsAreHeldOpenAndALaterStartStillGetsThrough)
{
    CallbackChannel channel;
    ASSERT_EQ(channel.claim(), CallbackChannel::Claim::listening);
    QSignalSpy handOvers(&channel, &CallbackChannel::handOverReceived);

    // Connections that send nothing and stay open.
    constexpr int kIdle = 200;
    std::vector<std::unique_ptr<Client>> idle;
    whileServing([&] {
        for (int i = 0; i < kIdle; ++i)
            idle.push_back(std::make_unique<Client>());
        return 0;
    });
    QTest::qWait(200);
    EXPECT_LE(connectionsHeld(channel), CallbackChannel::maxOpenConnections);
    const int closed = whileServing([&] {
        int count = 0;
        for (auto &client : idle)
            count += client->closedByProgram(0);
        return count;
    });
    EXPECT_GE(closed, kIdle - CallbackChannel::maxOpenConnections);

    EXPECT_TRUE(whileServing([] { return CallbackChannel::handOver(5000); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return handOvers.size() == 1; }));
    EXPECT_LE(connectionsHeld(channel), CallbackChannel::maxOpenConnections);
}

TEST_F(CallbackChannelFlood, AnIdleConnectionIsClosed)
{
    CallbackChannel channel;
    ASSERT_EQ(channel.claim(), CallbackChannel::Claim::listening);
    Client client;
    ASSERT_TRUE(client.connected());
    client.send("tovrik://auth/callback?state=");
    EXPECT_TRUE(whileServing([&] { return client.closedByProgram(CallbackChannel::idleLimitMs * 3); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return connectionsHeld(channel) == 0; }, 5000));
}

} // namespace
