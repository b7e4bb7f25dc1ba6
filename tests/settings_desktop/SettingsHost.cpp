/*
 * Runs the settings window as a child process and talks to it on two channels. Commands go to its
 * stdin and replies come back as lines on its stdout, while what the user would see is read over
 * the accessibility bus from m_app. launch() sets up both, and the other methods rely on that. All
 * output passes through readLine(), which records each line in m_said, so command() can skip lines
 * that are not replies and said() can still find them later. Waiting is by polling, since the
 * window answers in its own time.
 */
#include "SettingsHost.h"

#include "DesktopWait.h"
#include "KeyboardFocus.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
// Ceilings for a broken run only: a loaded machine can take seconds to start a toolkit and
// register it on the accessibility bus.
constexpr int startTimeoutMs = 40000;
// Applies to each line that command() waits for, not to the command as a whole.
constexpr int replyTimeoutMs = 10000;
constexpr int quitTimeoutMs = 30000;
} // namespace

std::unique_ptr<SettingsHost> SettingsHost::launch(const QStringList &arguments, QString *error,
                                                   const QString &dataHome)
{
    // The constructor is private, so std::make_unique cannot be used.
    std::unique_ptr<SettingsHost> host(new SettingsHost);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", host->m_config.path());
    if (!dataHome.isEmpty()) {
        // The second variable names a folder inside dataHome that the test does not create, so the
        // system's installed applications are not found and the host sees just the test's desktop
        // files.
        environment.insert("XDG_DATA_HOME", dataHome);
        environment.insert("XDG_DATA_DIRS", dataHome + "/none");
    }
    host->m_process.setProcessEnvironment(environment);
    // The host's error output goes to the test's own log. That keeps stdout for the line protocol,
    // where a stray message could be taken for a reply.
    host->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host->m_process.start(QStringLiteral(SETTINGS_HOST), arguments);
    const QByteArray ready = host->readLine(startTimeoutMs);
    // Returning null destroys the host, whose destructor quits the process and adds its own
    // failure if that did not end well.
    if (!ready.startsWith("ready")) {
        *error =
            "the settings window did not open: " + QString::fromUtf8(ready) + host->m_process.errorString();
        return nullptr;
    }
    // The line is "ready" and the X window id: "ready 4194311" gives 4194311. value(1) yields an
    // empty entry, and so 0, if the id is missing.
    host->m_window = ready.split(' ').value(1).toULong();
    const qint64 pid = host->pid();
    // Registering on the bus is not enough, as the application can be there before its content.
    // The wait goes on until the "General" tab can be read, and the last try leaves m_app set.
    const bool registered = waitUntil(
        [&] {
            host->m_app = ScreenReader::application(pid);
            return host->m_app && !ScreenReader::named(host->m_app, "General", "page tab").name().isEmpty();
        },
        startTimeoutMs);
    if (!registered) {
        *error = "the settings window did not appear on the accessibility bus";
        return nullptr;
    }
    return host;
}

SettingsHost::~SettingsHost()
{
    // A test that called quit() itself has already had the result and judges it there.
    if (m_quit)
        return;
    const QString ending = quit();
    EXPECT_TRUE(ending.isEmpty()) << "the settings window did not quit cleanly: " << ending.toStdString();
}

QString SettingsHost::quit()
{
    // Set before anything can fail, so the destructor does not quit or report a second time.
    m_quit = true;
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        // Closing the channel also gives the host an end of input after the command.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(quitTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(3000);
            return QStringLiteral("did not end");
        }
    }
    // This order matters: a process that never started has no meaningful exit status, and after a
    // crash the exit code says nothing.
    if (m_process.error() == QProcess::FailedToStart)
        return QStringLiteral("did not start");
    if (m_process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed");
    return m_process.exitCode() == 0 ? QString() : QStringLiteral("exit %1").arg(m_process.exitCode());
}

QJsonObject SettingsHost::preferences() const
{
    QFile file(m_config.path() + "/app.tovrik.Tovrik/preferences.json");
    // A missing file gives an empty object, and so does text that is not valid JSON. Tests that
    // poll simply see the value as not there yet.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray SettingsHost::command(const QByteArray &line)
{
    m_process.write(line + "\n");
    // The host also prints lines of its own accord, such as "requestTrust 1"; those are passed
    // over here. A new kind of reply must be added to this list, or command() would skip it and
    // return empty after the timeout. Empty also stands for a host that has ended.
    while (true) {
        const QByteArray answer = readLine(replyTimeoutMs);
        if (answer.isEmpty() || answer == "ok" || answer == "failed" || answer == "unknown" ||
            answer == "active" || answer == "inactive" || answer.startsWith("item") ||
            answer.startsWith("switchedOn ") || answer.startsWith("clipped") || answer.startsWith("size") ||
            answer.startsWith("opened ") || answer.startsWith("focus "))
            return answer;
    }
}

bool SettingsHost::said(const QByteArray &line)
{
    return waitUntil([&] {
        // Lines that came with an earlier answer wait in m_pending.
        while (m_pending.contains('\n') || m_process.canReadLine() || m_process.waitForReadyRead(1))
            readLine(1);
        // Matches the whole line, so "showWelcome 1" is not found as "showWelcome". Lines are kept
        // from the start, so one said before this call counts too.
        return m_said.contains(line);
    });
}

QByteArray SettingsHost::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (true) {
        // One read may bring several lines or part of one. From "requestTrust 1\nok\n" the first
        // call returns "requestTrust 1" and leaves "ok\n" in m_pending for the next.
        m_pending += m_process.readAllStandardOutput();
        const qsizetype end = m_pending.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_pending.left(end).trimmed();
            m_pending.remove(0, end + 1);
            m_said << line;
            return line;
        }
        // Checked after the read, so the last lines of a host that has already ended are still
        // delivered.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return {};
        // Waits in short slices so that the deadline and the process state are looked at again.
        m_process.waitForReadyRead(50);
    }
}

int SettingsHost::open()
{
    // The reply is "opened", the number of windows made and the new window's id. m_window must
    // follow it, because takeKeyboardFocus() compares the focus with that id.
    const QList<QByteArray> words = command("open").split(' ');
    if (words.value(0) != "opened")
        return 0;
    m_window = words.value(2).toULong();
    return words.value(1).toInt();
}

bool SettingsHost::takeKeyboardFocus()
{
    if (keyboardFocusIn(m_window))
        return true;
    // The "ok" comes before the window manager has necessarily moved the focus, so the X server is
    // asked until it has.
    return command("activate") == "ok" && waitUntil([&] { return keyboardFocusIn(m_window); });
}

Element SettingsHost::waitFor(const QString &name, const QString &role)
{
    Element found;
    waitUntil([&] {
        // Searches below the application, not just the settings window, so its dialogs are found
        // too.
        found = ScreenReader::named(m_app, name, role);
        return bool(found);
    });
    return found;
}

bool SettingsHost::waitGone(const QString &name)
{
    // Also true at once when the name was never on screen, so it proves a disappearance only after
    // the element has been seen.
    return waitUntil([&] { return !ScreenReader::named(m_app, name); });
}
