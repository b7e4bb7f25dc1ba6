/*
 * Checks sleeping coroutines against a clock moved by hand and against the real one. A coroutine
 * sleeps on a scheduler and notes whether the sleep ran out (true) or was cut short (false), and
 * the tests compare these notes. Virtual time moves only through advance, which resumes sleepers
 * before it returns, while a cancelled sleeper is resumed later from the event loop. The last
 * tests cover the cancel token's callbacks and the system clock.
 */
#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Runs at once up to its sleep and goes on by itself after the caller drops the task. The
// scheduler and the log are held by reference, so both must outlive it.
QCoro::Task<> sleepAndNote(Scheduler &scheduler, double seconds, std::vector<std::pair<int, bool>> &log,
                           int id, CancelToken token = {})
{
    const bool slept = co_await scheduler.sleep(seconds, token);
    log.emplace_back(id, slept);
}

TEST(VirtualScheduler, ResumesSleepersInDeadlineOrderWithoutWaiting)
{
    VirtualScheduler scheduler(100.0);
    std::vector<std::pair<int, bool>> log;
    sleepAndNote(scheduler, 0.4, log, 1);
    sleepAndNote(scheduler, 0.1, log, 2);
    sleepAndNote(scheduler, 0.4, log, 3);
    EXPECT_EQ(scheduler.sleeperCount(), 3);

    // Time is now 100.2. The deadlines are 100.4, 100.1 and 100.4, so just the second sleeper is
    // due.
    scheduler.advance(0.2);
    EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{2, true}}));
    EXPECT_DOUBLE_EQ(scheduler.uptime(), 100.2);

    // Reaching a deadline exactly is enough to wake. Sleepers 1 and 3 share 100.4 and wake in the
    // order they went to sleep.
    scheduler.advance(0.2);
    EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{2, true}, {1, true}, {3, true}}));
    EXPECT_EQ(scheduler.sleeperCount(), 0);
}

TEST(VirtualScheduler, SleeperSeesItsOwnDeadlineAsTheTime)
{
    VirtualScheduler scheduler(0.0);
    double seenAt = -1;
    [](Scheduler &s, double &seen) -> QCoro::Task<> {
        co_await s.sleep(8.0);
        seen = s.clock().uptime();
    }(scheduler, seenAt);
    // One long step, yet the clock stops at each deadline on the way, so the sleeper reads 8 and
    // not 600.
    scheduler.advance(600.0);
    EXPECT_DOUBLE_EQ(seenAt, 8.0);
}

TEST(VirtualScheduler, CancellingWakesTheSleeperWithFalseAndRemovesIt)
{
    VirtualScheduler scheduler;
    std::vector<std::pair<int, bool>> log;
    CancelToken token;
    sleepAndNote(scheduler, 30.0, log, 1, token);
    token.cancel();
    EXPECT_TRUE(log.empty()) << "the canceller must not be re-entered";
    EXPECT_EQ(scheduler.sleeperCount(), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{1, false}}));

    sleepAndNote(scheduler, 1.0, log, 2, token);
    EXPECT_EQ(log.back(), std::make_pair(2, false)) << "an already cancelled token does not sleep at all";
}

// A coroutine frame suspended in a sleep belongs to nobody but its waker: when virtual time ends,
// every sleeper still waiting, and one cancelled but not yet resumed, runs to its end with false.
// One that sleeps again on the way out does not wait either.
TEST(VirtualScheduler, ItsEndResumesEverySleeperWithFalse)
{
    // Declared outside the block because the scheduler's destructor resumes coroutines that still
    // write to it.
    std::vector<std::pair<int, bool>> log;
    auto alive = std::make_shared<int>(0);
    {
        VirtualScheduler scheduler;
        CancelToken token;
        sleepAndNote(scheduler, 30.0, log, 1);
        sleepAndNote(scheduler, 30.0, log, 2, token);
        [](Scheduler &s, std::vector<std::pair<int, bool>> &log, std::shared_ptr<int> held) -> QCoro::Task<> {
            while (co_await s.sleep(0.5))
                ++*held;
            log.emplace_back(3, co_await s.sleep(1.0));
        }(scheduler, log, alive);
        // The loop wakes at 0.5 and 1.0 and sleeps again until 1.5, so the counter stands at 2.
        scheduler.advance(1.2);
        token.cancel(); // decided, its resumption still queued
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(*alive, 2);
    }
    // The order in which the end resumes the sleepers is not part of what is checked.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}, {3, false}}));
    EXPECT_EQ(alive.use_count(), 1) << "the looping coroutine's frame was freed";
    QCoreApplication::processEvents(); // the queued resumption finds nothing left to resume
    EXPECT_EQ(log.size(), 3u);
}

TEST(SystemScheduler, SleepsForRealAndCanBeCancelled)
{
    std::vector<std::pair<int, bool>> log;
    CancelToken token;
    sleepAndNote(Scheduler::system(), 0.02, log, 1);
    // Far longer than the 5 second wait below, so only the cancel can end it in time.
    sleepAndNote(Scheduler::system(), 60.0, log, 2, token);
    (void)QTest::qWaitFor([&] { return log.size() == 1; }, 5000);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], std::make_pair(1, true));
    token.cancel();
    (void)QTest::qWaitFor([&] { return log.size() == 2; }, 5000);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], std::make_pair(2, false));
}

TEST(CancelToken, RegistrationEndsWithItsGuardAndCopiesShareTheState)
{
    CancelToken token;
    int calls = 0;
    {
        // The guard dies with the block. Were the callback still registered, the cancel below
        // would add 100.
        auto gone = token.onCancel([&] { calls += 100; });
    }
    auto kept = token.onCancel([&] { ++calls; });
    const CancelToken copy = token;
    copy.cancel();
    // A second cancel does not run the callback again, so the count stays at 1.
    copy.cancel();
    EXPECT_TRUE(token.isCancelled());
    EXPECT_EQ(calls, 1);
    auto late = token.onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 2) << "registering on a cancelled token runs at once";
}

TEST(SystemClock, ContinuousClockIsNeverBehindTheMonotonicOne)
{
    const Clock &clock = Clock::system();
    // The two clocks are not read at the same instant, and the small allowance covers the gap
    // between the readings.
    EXPECT_GE(clock.continuous() + 1e-3, clock.uptime());
    const double before = clock.uptime();
    EXPECT_GE(clock.uptime(), before);
}

} // namespace
