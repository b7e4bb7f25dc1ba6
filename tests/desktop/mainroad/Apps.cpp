/*
 * Launches programs as child processes and works their windows through the xdotool command.
 * start() runs the program, polls for its window and keeps the window id, which activate(),
 * title() and click() then hand to xdotool. When the window belongs to a descendant of the
 * launched process, start() also keeps that descendant's pid and start time, so that the
 * destructor can stop it before the launcher. The helpers on top read /proc to tell parents, start
 * times and zombies.
 */
#include "Apps.h"

#include "tests/desktop/DesktopWait.h"

#include <QFile>

#include <X11/Xlib.h>

#include <csignal>

namespace {

// Fields of /proc/<pid>/stat after the name ("state ppid pgrp ..."); none when the process is gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const QByteArray line = stat.readAll();
    // Skipping ") " puts the state at index 0 and the parent pid at 1: "42 (a b) S 7 ..." gives
    // "S", "7".
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// Follows parent pids upwards, at most 16 steps; a pid counts as its own descendant. A process
// that has gone yields parent 0, which ends the walk with false.
bool descendsFrom(qint64 pid, qint64 ancestor)
{
    for (int steps = 0; pid > 1 && steps < 16; ++steps) {
        if (pid == ancestor)
            return true;
        const QList<QByteArray> fields = statFields(pid);
        pid = fields.size() > 1 ? fields[1].toLongLong() : 0;
    }
    return false;
}

// When the process started (clock ticks since boot): with the pid, it names one process for good.
QByteArray startTimeOf(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    // The start time is field 22 of the stat line; without the pid and the name, and counted from
    // 0, that is index 19.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// A zombie keeps its /proc entry until its parent reaps it, so it counts as ended here; otherwise
// the destructor would wait for a process that has already exited.
bool runningProcess(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields[0] != "Z";
}

} // namespace

std::optional<QString> xdotool(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
        // Only a run that timed out is still alive here; one that failed to start or returned a
        // non-zero code needs no kill.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

std::unique_ptr<App> App::start(const QString &program, const QStringList &arguments,
                                const QString &windowName, QString *error,
                                const QProcessEnvironment &environment, int startTimeoutMs)
{
    std::unique_ptr<App> app(new App);
    app->m_process.setProcessEnvironment(environment);
    app->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app->m_process.setStandardOutputFile(QProcess::nullDevice());
    app->m_process.start(program, arguments);
    if (!app->m_process.waitForStarted(startTimeoutMs)) {
        if (error)
            *error = program + QStringLiteral(" did not start: ") + app->m_process.errorString();
        return nullptr;
    }
    if (windowName.isEmpty())
        return app;
    QString found;
    // The wait also ends when the launched process quits, so a failed start does not use up the
    // whole time-out. The search comes first in each round, so a window found then still counts.
    waitUntil(
        [&] {
            found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), windowName},
                            5000)
                        .value_or(QString());
            return !found.isEmpty() || app->m_process.state() == QProcess::NotRunning;
        },
        startTimeoutMs);
    if (found.isEmpty()) {
        if (error)
            *error = program + QStringLiteral(" showed no window named ") + windowName;
        return nullptr;
    }
    // The search prints one id per line; the first match is taken.
    app->m_window = found.split(QLatin1Char('\n')).first().toULongLong();
    const qint64 windowPid = xdotool({QStringLiteral("getwindowpid"), QString::number(app->m_window)})
                                 .value_or(QString())
                                 .toLongLong();
    if (windowPid != app->pid() && descendsFrom(windowPid, app->pid())) {
        app->m_windowPid = windowPid;
        app->m_windowPidStart = startTimeOf(windowPid);
    }
    return app;
}

App::~App()
{
    // The start time is compared because the pid may have been given to another process since;
    // that one must not get the signal.
    if (m_windowPid && runningProcess(m_windowPid) && startTimeOf(m_windowPid) == m_windowPidStart) {
        ::kill(pid_t(m_windowPid), SIGTERM);
        if (!waitUntil([&] { return !runningProcess(m_windowPid); }, 10000))
            ::kill(pid_t(m_windowPid), SIGKILL);
    }
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_process.processId()), SIGTERM);
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool App::activate()
{
    const QString id = QString::number(m_window);
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}) &&
        !xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), id}))
        return false;
    // A failed xdotool call gives no value, which is unequal to the id, so the polling goes on.
    return waitUntil([&] { return xdotool({QStringLiteral("getactivewindow")}) == id; }, 20000);
}

QString App::title() const
{
    return xdotool({QStringLiteral("getwindowname"), QString::number(m_window)}).value_or(QString());
}

bool App::click(int x, int y, int count)
{
    const QString id = QString::number(m_window);
    // One xdotool call chains the move and the clicks; x and y count from the window's corner, and
    // 60 ms separate the clicks of button 1.
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x),
                    QString::number(y), QStringLiteral("click"), QStringLiteral("--repeat"),
                    QString::number(count), QStringLiteral("--delay"), QStringLiteral("60"),
                    QStringLiteral("1")})
        .has_value();
}

bool clipboardManagerRuns()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const bool runs = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD_MANAGER", False)) != None;
    XCloseDisplay(display);
    return runs;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only tests for existence, so a zombie still counts as alive. Zero and negative pids
    // are kept out because kill() takes them as process groups.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}
