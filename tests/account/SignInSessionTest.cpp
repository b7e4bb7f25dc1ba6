#include "Tovrik/account/SignInSession.h"
#include "Tovrik/account/CallbackChannel.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

using Outcome = SignInSession::Outcome;

class SignInSessionTest : public ::testing::Test
{
protected:
    VirtualScheduler time;
    CallbackChannel channel;
    QList<QUrl> opened;
    bool openerWorks = true;
    SignInSession session{channel,
                          [this](const QUrl &url) {
                              opened << url;
                              return openerWorks;
                          },
                          time};

    // Starts a run and keeps its outcome once it ends.
    std::shared_ptr<std::optional<Outcome>> start() { return startOn(session); }

    static std::shared_ptr<std::optional<Outcome>> startOn(SignInSession &session)
    {
        auto outcome = std::make_shared<std::optional<Outcome>>();
        [](SignInSession &session, std::shared_ptr<std::optional<Outcome>> outcome) -> QCoro::Task<void> {
            *outcome = co_await session.run(QUrl(QStringLiteral("http://127.0.0.1:1/login?state=s")),
                                            QStringLiteral("tovrik"));
        }(session, outcome);
        return outcome;
    }

    // The waiting run resumes from the event loop.
    void callback(const QString &url)
    {
        emit channel.callbackReceived(url);
        QCoreApplication::processEvents();
    }
};

TEST_F(SignInSessionTest, HandsBackTheCallbackExactlyAsWritten)
{
    const auto outcome = start();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(session.isWaiting());
    callback(QStringLiteral("https://elsewhere.example/?code=x")); // not ours: ignored
    EXPECT_FALSE(*outcome);
    const QString written = QStringLiteral("tovrik://auth/callback?state=a%2Fb&code=C%7E#frag");
    callback(written);
    ASSERT_TRUE(*outcome);
    EXPECT_EQ(**outcome, Outcome(written));
    EXPECT_FALSE(session.isWaiting());
    EXPECT_EQ(time.sleeperCount(), 0); // the time limit was called off
}

TEST_F(SignInSessionTest, ABrowserThatCannotOpenIsARefusedStart)
{
    openerWorks = false;
    const auto outcome = start();
    ASSERT_TRUE(*outcome);
    EXPECT_EQ(**outcome,
              Outcome(std::unexpected(SignInSessionError{SignInSessionError::presentationContextInvalid})));
}

TEST_F(SignInSessionTest, EndsAsCancelledAfterTheTimeLimit)
{
    const auto outcome = start();
    time.advance(SignInSession::timeLimit - 1);
    EXPECT_FALSE(*outcome);
    time.advance(1);
    ASSERT_TRUE(*outcome);
    EXPECT_EQ(**outcome, Outcome(std::unexpected(SignInSessionError{SignInSessionError::canceledLogin})));
    callback(QStringLiteral("tovrik://auth/callback?state=s&code=late")); // dropped
    EXPECT_FALSE(session.isWaiting());
}

TEST_F(SignInSessionTest, ANewRunReplacesTheWaitingOne)
{
    const auto first = start();
    const auto second = start();
    QCoreApplication::processEvents();
    ASSERT_TRUE(*first);
    EXPECT_EQ(**first, Outcome(std::unexpected(SignInSessionError{SignInSessionError::canceledLogin})));
    EXPECT_FALSE(*second);
    callback(QStringLiteral("tovrik://auth/callback?state=s&code=c"));
    ASSERT_TRUE(*second);
    EXPECT_TRUE(second->value());
    EXPECT_EQ(opened.size(), 2);
}

// A program that quits while the browser is still open: the session's end ends the waiting run as
// cancelled there and then (the event loop that would resume it may never run again), so nothing
// of the run is left suspended.
TEST_F(SignInSessionTest, ItsEndEndsTheWaitingRunAsCancelled)
{
    auto ending = std::make_unique<SignInSession>(
        channel, [](const QUrl &) { return true; }, time);
    const auto outcome = startOn(*ending);
    EXPECT_FALSE(*outcome);
    ending.reset();
    ASSERT_TRUE(*outcome);
    EXPECT_EQ(**outcome, Outcome(std::unexpected(SignInSessionError{SignInSessionError::canceledLogin})));
    EXPECT_EQ(time.sleeperCount(), 0); // its time limit was called off
}

} // namespace
