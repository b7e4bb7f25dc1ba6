/*
 * Drives a coroutine lane on virtual time and checks from a shared log that bodies run one at a
 * time, in the order they asked. Each job logs on entry, sleeps while it holds the lane, and logs
 * again on leaving, so any overlap would show as interleaved entries.
 */
#include "Tovrik/pipeline/SerialLane.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace {

QCoro::Task<> job(SerialLane &lane, VirtualScheduler &time, std::vector<QString> &log, QString name,
                  double work)
{
    co_await lane.run([&]() -> QCoro::Task<bool> {
        log.push_back(name + " in");
        co_await time.sleep(work);
        log.push_back(name + " out");
        co_return true;
    });
}

TEST(SerialLane, RunsBodiesAloneInArrivalOrder)
{
    VirtualScheduler time;
    SerialLane lane;
    std::vector<QString> log;
    // The first job enters at once and sleeps, so the next two queue behind it: one running, two
    // waiting. Together they need 1.2 seconds.
    job(lane, time, log, "a", 1.0);
    job(lane, time, log, "b", 0.1);
    job(lane, time, log, "c", 0.1);
    EXPECT_TRUE(lane.isRunning());
    EXPECT_EQ(lane.waitingCount(), 2);

    time.advance(5);
    EXPECT_EQ(log, (std::vector<QString>{"a in", "a out", "b in", "b out", "c in", "c out"}));
    EXPECT_FALSE(lane.isRunning());
}

TEST(SerialLane, HandsOverWithoutLettingANewcomerIn)
{
    VirtualScheduler time;
    SerialLane lane;
    std::vector<QString> log;
    job(lane, time, log, "a", 1.0);
    job(lane, time, log, "b", 1.0);
    time.advance(1.0); // a leaves; the lane passes to b before anyone else can enter
    EXPECT_TRUE(lane.isRunning());
    job(lane, time, log, "late", 0.1);
    time.advance(5);
    EXPECT_EQ(log, (std::vector<QString>{"a in", "a out", "b in", "b out", "late in", "late out"}));
}

} // namespace
