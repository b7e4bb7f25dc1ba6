// One Tovrik per desktop session: a second start hands over to the running program and ends,
// the running one keeps the only key tap, and a socket left by a killed program blocks nothing.
#include "MainRoad.h"
#include "SampleTexts.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/TargetWindow.h"
#include "tests/desktop/XTestKeys.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

const QString kLine = QStringLiteral("line");
using SampleTexts::kCorrected;
using SampleTexts::kMisspelt;

struct Started
{
    bool finished = false;
    int exitCode = -1;
    qint64 milliseconds = 0;
    QString output;
};

// Starts the program once more, as the desktop entry would, and waits for it to end.
Started startAgain(const QProcessEnvironment &environment)
{
    QProcess again;
    again.setProcessEnvironment(environment);
    again.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    again.start(QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik"), {});
    Started started;
    started.finished = again.waitForFinished(20000);
    started.milliseconds = clock.elapsed();
    if (!started.finished) {
        ::kill(pid_t(again.processId()), SIGKILL);
        again.waitForFinished(3000);
    }
    started.exitCode = again.exitCode();
    started.output = QString::fromUtf8(again.readAll());
    return started;
}

TEST(SecondStart, HandsOverAndTheRunningProgramStaysTheOnlyOneOnTheKeys)
{
    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    ASSERT_TRUE(target) << error.toStdString();
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();

    const qsizetype mark = road->programLog().size();
    const Started second = startAgain(road->programEnvironment());
    ASSERT_TRUE(second.finished) << "the second start did not end";
    EXPECT_EQ(second.exitCode, 0) << second.output.toStdString();
    RecordProperty("second_start_ms", int(second.milliseconds));
    std::printf("second start ended after %lld ms\n", static_cast<long long>(second.milliseconds));
    EXPECT_FALSE(second.output.contains(QStringLiteral("key tap"))) << second.output.toStdString();
    EXPECT_TRUE(road->waitForLog(QStringLiteral("another start of Tovrik handed over to this one"), mark))
        << road->programLog().toStdString();
    EXPECT_TRUE(road->programRunning());

    // A right double tap: one request and one write, though the program was started twice.
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(target->activate());
    ASSERT_TRUE(target->focus(kLine));
    ASSERT_TRUE(target->setText(kLine, kMisspelt));
    ASSERT_TRUE(target->select(kLine, 0, int(kMisspelt.size())));
    const qsizetype before = road->programLog().size();
    Hands::doubleTap(keys, Hands::rightShift);
    EXPECT_EQ(road->waitForOutcome(before).toStdString(), "Done");
    QString text;
    EXPECT_TRUE(waitUntil([&] { return (text = target->field(kLine).text) == kCorrected; }, 10000))
        << text.toStdString();
    // The second start has ended, so no other key tap can still be listening.
    EXPECT_EQ(road->rewriteRequests(), 1);
    EXPECT_EQ(target->field(kLine).text.toStdString(), kCorrected.toStdString());
}

TEST(SecondStart, ASocketLeftByAKilledProgramDoesNotBlockTheNextStart)
{
    QString error;
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    const QProcessEnvironment environment = road->programEnvironment();
    road->killProgram();
    ASSERT_FALSE(road->programRunning());

    QProcess next;
    next.setProcessEnvironment(environment);
    next.setProcessChannelMode(QProcess::MergedChannels);
    next.start(QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik"), {});
    QString log;
    const bool tapped = waitUntil(
        [&] {
            next.waitForReadyRead(5);
            log += QString::fromUtf8(next.readAll());
            return log.contains(QStringLiteral("key tap started")) || next.state() == QProcess::NotRunning;
        },
        40000);
    EXPECT_TRUE(tapped && log.contains(QStringLiteral("key tap started"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("took the place of a socket left by an earlier run")))
        << log.toStdString();

    // And it is the one later starts hand over to.
    const Started again = startAgain(environment);
    EXPECT_TRUE(again.finished);
    EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
    EXPECT_TRUE(waitUntil(
        [&] {
            next.waitForReadyRead(5);
            log += QString::fromUtf8(next.readAll());
            return log.contains(QStringLiteral("handed over to this one"));
        },
        10000))
        << log.toStdString();

    ::kill(pid_t(next.processId()), SIGTERM);
    if (!next.waitForFinished(5000)) {
        ::kill(pid_t(next.processId()), SIGKILL);
        next.waitForFinished(3000);
    }
}

} // namespace
