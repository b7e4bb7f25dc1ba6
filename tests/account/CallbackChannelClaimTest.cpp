// The running program's door for later starts: one claim per user and display, a hand-over and a
// sign-in callback through it, and a socket left by a killed program taken over.
#include "ChannelSession.h"
#include "Tovrik/account/CallbackChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

class CallbackChannelClaim : public ChannelSession
{
protected:
    CallbackChannelClaim() : ChannelSession(":41") {}

    template<typename Call> bool fromAnotherStart(Call call) { return whileServing(call, 15000); }
};

TEST_F(CallbackChannelClaim, ALaterStartHandsOverAndACallbackStillArrives)
{
    CallbackChannel running;
    ASSERT_EQ(running.claim(), CallbackChannel::Claim::listening);
    QSignalSpy handOvers(&running, &CallbackChannel::handOverReceived);
    QSignalSpy callbacks(&running, &CallbackChannel::callbackReceived);

    EXPECT_TRUE(fromAnotherStart([] { return CallbackChannel::handOver(5000); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return handOvers.size() == 1; }));
    EXPECT_EQ(callbacks.size(), 0);

    const QString callback = QStringLiteral("tovrik://auth/callback?state=s&code=c");
    EXPECT_TRUE(fromAnotherStart([&] { return CallbackChannel::forward(callback, 5000); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return callbacks.size() == 1; }));
    EXPECT_EQ(callbacks.first().first().toString(), callback);
    EXPECT_EQ(handOvers.size(), 1);
}

TEST_F(CallbackChannelClaim, OneProgramPerDisplay)
{
    CallbackChannel first;
    ASSERT_EQ(first.claim(), CallbackChannel::Claim::listening);
    CallbackChannel second;
    EXPECT_EQ(second.claim(), CallbackChannel::Claim::heldByAnother);

    // The same display named with its screen is the same display; another display is another
    // session of its own.
    const QString path = CallbackChannel::socketPath();
    qputenv("DISPLAY", ":41.0");
    EXPECT_EQ(CallbackChannel::socketPath(), path);
    qputenv("DISPLAY", ":42");
    EXPECT_NE(CallbackChannel::socketPath(), path);
    CallbackChannel elsewhere;
    EXPECT_EQ(elsewhere.claim(), CallbackChannel::Claim::listening);
}

TEST_F(CallbackChannelClaim, ASocketLeftBehindIsTakenOver)
{
    // What a killed program leaves: the socket file, with nobody listening on it.
    const QByteArray path = QFile::encodeName(CallbackChannel::socketPath());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(QString::fromLocal8Bit(path)));

    EXPECT_FALSE(fromAnotherStart([] { return CallbackChannel::handOver(2000); }));
    CallbackChannel next;
    EXPECT_EQ(next.claim(), CallbackChannel::Claim::listening);
    QSignalSpy handOvers(&next, &CallbackChannel::handOverReceived);
    EXPECT_TRUE(fromAnotherStart([] { return CallbackChannel::handOver(5000); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return handOvers.size() == 1; }));
}

} // namespace
