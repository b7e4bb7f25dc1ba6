#include "Apps.h"

#include "tests/desktop/DesktopWait.h"

#include <X11/Xlib.h>

#include <csignal>

namespace {
// Ceilings for a broken run only: a loaded machine starts a browser or an office suite slowly.
constexpr int kStartTimeoutMs = 90000;
} // namespace

std::optional<QString> xdotool(const QStringList &arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitCode() != 0) {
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
                                const QProcessEnvironment &environment)
{
    std::unique_ptr<App> app(new App);
    app->m_process.setProcessEnvironment(environment);
    app->m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app->m_process.setStandardOutputFile(QProcess::nullDevice());
    app->m_process.start(program, arguments);
    if (!app->m_process.waitForStarted(kStartTimeoutMs)) {
        if (error)
            *error = program + QStringLiteral(" did not start: ") + app->m_process.errorString();
        return nullptr;
    }
    if (windowName.isEmpty())
        return app;
    QString found;
    waitUntil(
        [&] {
            found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                             QStringLiteral("--name"), windowName},
                            5000)
                        .value_or(QString());
            return !found.isEmpty() || app->m_process.state() == QProcess::NotRunning;
        },
        kStartTimeoutMs);
    if (found.isEmpty()) {
        if (error)
            *error = program + QStringLiteral(" showed no window named ") + windowName;
        return nullptr;
    }
    app->m_window = found.split(QLatin1Char('\n')).first().toULongLong();
    return app;
}

App::~App()
{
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
    return waitUntil([&] { return xdotool({QStringLiteral("getactivewindow")}) == id; }, 20000);
}

QString App::title() const
{
    return xdotool({QStringLiteral("getwindowname"), QString::number(m_window)}).value_or(QString());
}

bool App::click(int x, int y, int count)
{
    const QString id = QString::number(m_window);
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
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}
