#pragma once
// Real desktop applications for the main-road tests (terminals, browsers, an office suite, a
// clipboard manager), started in the test's desktop session and stopped by their process id.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class App
{
public:
    // Starts `program` and, when `windowName` is given, waits until a visible window of that name
    // is shown (for at most `startTimeoutMs`); null (with `error` set) on failure.
    static std::unique_ptr<App>
    start(const QString &program, const QStringList &arguments, const QString &windowName,
          QString *error = nullptr,
          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
          int startTimeoutMs = defaultStartTimeoutMs);
    // A ceiling for a broken run only: a loaded machine starts a browser slowly.
    static constexpr int defaultStartTimeoutMs = 90000;
    ~App();

    qint64 pid() const { return m_process.processId(); }
    quint64 window() const { return m_window; }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Makes the window the active one and waits until it is.
    bool activate();
    // The window's name (browsers and editors put the document's title there).
    QString title() const;
    // Clicks `count` times at a point of the window (triple: a terminal selects the line).
    bool click(int x, int y, int count);

private:
    App() = default;
    QProcess m_process;
    quint64 m_window = 0;
    // The process behind the window when a launcher started it (LibreOffice's `soffice`): stopped
    // by its own pid, as the launcher may leave it behind.
    qint64 m_windowPid = 0;
    QByteArray m_windowPidStart;
};

// Whether a clipboard manager holds the CLIPBOARD_MANAGER selection in the session.
bool clipboardManagerRuns();
// Whether a process lives.
bool processAlive(qint64 pid);
// Runs xdotool with `arguments`; its output, or none on failure.
std::optional<QString> xdotool(const QStringList &arguments, int timeoutMs = 20000);
