// The process table as the job path reads it to tell that a target application has gone.
#include "Tovrik/desktop/x11/ProcessState.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for the state the process table shows, checking every few milliseconds.
bool becomes(qint32 pid, bool ended)
{
    const QDeadlineTimer deadline(10000);
    while (ProcessState::hasEnded(pid) != ended) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace

TEST(ProcessState, ARunningProcessHasNotEndedAKilledOneHasBeforeAndAfterItIsReaped)
{
    EXPECT_FALSE(ProcessState::hasEnded(qint32(::getpid())));
    EXPECT_FALSE(ProcessState::hasEnded(0)) << "a window that names no process tells nothing";
    EXPECT_FALSE(ProcessState::hasEnded(-1));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    EXPECT_FALSE(ProcessState::hasEnded(qint32(child)));
    ::kill(child, SIGKILL);
    // Not reaped yet: a zombie still answers kill(pid, 0), the process table says it has exited.
    EXPECT_TRUE(becomes(qint32(child), true)) << "an exited, unreaped process counts as ended";
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(ProcessState::hasEnded(qint32(child))) << "a reaped process is gone";
}
