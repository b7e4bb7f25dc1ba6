// Logging out: the X server goes away under the running program (a logout, a display manager that
// restarts, a killed Xvfb). The program ends at once and quietly: one log line, an exit status and
// never a signal, no crash record for the next start to report, no clipboard keeper for a display
// that is gone. Each case runs the program on an X server of its own, which it then kills; the
// test itself stays on the session's display.
#include "MainRoad.h"

#include "TovrikCore/crash/SentryConfig.h"
#include "tests/desktop/DesktopWait.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace {

// An Xvfb of the test's own, on a display it picks itself.
class PrivateDisplay
{
public:
    ~PrivateDisplay()
    {
        if (m_server.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_server.processId()), SIGKILL);
            m_server.waitForFinished(5000);
        }
    }

    bool start(QString *error)
    {
        // -displayfd: the server picks a free display and writes its number on standard output.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        QByteArray output;
        waitUntil(
            [&] {
                m_server.waitForReadyRead(5);
                output += m_server.readAllStandardOutput();
                return output.contains('\n') || m_server.state() == QProcess::NotRunning;
            },
            40000);
        const QByteArray number = output.trimmed();
        if (number.isEmpty()) {
            *error =
                QStringLiteral("Xvfb did not start: ") + QString::fromUtf8(m_server.readAllStandardError());
            return false;
        }
        m_name = QStringLiteral(":") + QString::fromLatin1(number);
        return true;
    }

    QString name() const { return m_name; }

    // Kills the server by its process id, as a display manager ends a session, and waits until it
    // is gone.
    void kill(int signal)
    {
        ::kill(pid_t(m_server.processId()), signal);
        m_server.waitForFinished(10000);
    }

private:
    QProcess m_server;
    QString m_name;
};

// The program on a display of its own, with crash reporting on: a crash would leave its record.
std::unique_ptr<MainRoad> startOn(const PrivateDisplay &display, QString *error)
{
    MainRoad::Options options;
    options.display = display.name();
    options.extraInfo.insert(QStringLiteral("TovrikSentryDSN"),
                             QStringLiteral("https://abc123@o1.%1/42").arg(SentryConfig::ingestDomain()));
    return MainRoad::start(options, error);
}

QStringList crashRecords(MainRoad &road)
{
    const QString folder = road.programEnvironment().value(QStringLiteral("XDG_CACHE_HOME")) +
                           QStringLiteral("/app.tovrik.Tovrik");
    return QDir(folder).entryList({QStringLiteral("*.crash")}, QDir::Files);
}

// The program's own line: a clipboard keeper that a quit started just before the loss says the
// same into the same log under its own name.
const QString kGone = QStringLiteral("app.tovrik.Tovrik.x11: the X display went away");

// How the program ended once its display was gone: by itself with status 0 or 1, no crash record,
// no keeper, the log line at most once (and once whenever the loss, not the quit, ended it).
void expectQuietEnd(MainRoad &road, bool quitting)
{
    const MainRoad::Ending ending = road.waitForProgramEnd(30000);
    ASSERT_TRUE(ending.ended) << "the program still runs without its display";
    const QString log = road.programLog();
    EXPECT_FALSE(ending.bySignal) << "the program died of signal " << ending.code;
    if (!ending.bySignal)
        EXPECT_TRUE(ending.code == 0 || ending.code == 1) << "exit status " << ending.code;
    EXPECT_EQ(crashRecords(road), QStringList()) << "a crash record was written";
    EXPECT_LE(log.count(kGone), 1) << log.toStdString();
    if (!quitting || (!ending.bySignal && ending.code != 0))
        EXPECT_EQ(log.count(kGone), 1) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("goes to the keeper")))
        << "a clipboard keeper was started for a display that is gone";
}

TEST(DisplayGone, TheXServerKilledUnderAnIdleProgramTenTimesInARow)
{
    for (int run = 1; run <= 10; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        PrivateDisplay display;
        QString error;
        ASSERT_TRUE(display.start(&error)) << error.toStdString();
        auto road = startOn(display, &error);
        ASSERT_TRUE(road) << error.toStdString();
        // A display manager ends the server with SIGTERM; a crashed server is simply gone.
        display.kill(run % 2 ? SIGTERM : SIGKILL);
        expectQuietEnd(*road, false);
        if (HasFatalFailure())
            return;
    }
}

// The server goes away while the program quits: right as the quit begins and at points through it
// (the metrics' last send, the key tap, the clipboard's owner and Qt's own connection closing).
class DisplayGoneWhileQuitting : public testing::TestWithParam<int>
{
};

TEST_P(DisplayGoneWhileQuitting, EndsQuietly)
{
    PrivateDisplay display;
    QString error;
    ASSERT_TRUE(display.start(&error)) << error.toStdString();
    auto road = startOn(display, &error);
    ASSERT_TRUE(road) << error.toStdString();
    ::kill(pid_t(road->programPid()), SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    display.kill(SIGKILL);
    expectQuietEnd(*road, true);
}

INSTANTIATE_TEST_SUITE_P(AfterMilliseconds, DisplayGoneWhileQuitting,
                         testing::Values(0, 1, 2, 5, 10, 20, 40, 80, 160, 320));

} // namespace
