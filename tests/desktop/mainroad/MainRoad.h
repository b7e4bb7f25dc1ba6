#pragma once
// The whole program on the main road, in the test's desktop session: the stand-in server and the
// real `tovrik` binary as child processes, wired through a private Info file and a private
// preferences folder. Used by the main-road desktop tests, the headless demonstration and the
// latency benchmark.
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

class XTestKeys;

class MainRoad
{
public:
    struct Options
    {
        // After "--port 0 --test": the engine and any fault.
        QStringList serverArguments{QStringLiteral("--engine"), QStringLiteral("simple")};
        // Written as the program's preferences file before it starts (nothing when empty).
        QJsonObject preferences;
        // Point the program at a server already running, through this Info file (or, with only
        // `externalServer`, a new one holding `externalToken`), instead of starting one.
        QString infoFile;
        QUrl externalServer;
        QByteArray externalToken;
        // Wait for the key tap to start (else only for the tray icon: the desktop may not allow
        // the tap yet).
        bool waitForKeyTap = true;
        // A first start: no "welcomeSeen" is written, so the program opens its welcome tour.
        // Otherwise the tour counts as seen and stays shut, as for a user past the first start.
        bool firstStart = false;
        // The address the program is given, made from the server's (e.g. a proxy in front of the
        // server); the server's own when not set.
        std::function<QUrl(const QUrl &server)> programServer;
        // The program to run; the one in the build folder when empty (e.g. an installed copy).
        QString program;
        // More keys of the program's Info file (e.g. a crash-report address).
        QJsonObject extraInfo;
        // The X display the program runs on (e.g. a server the test kills); the session's when empty.
        QString display;
    };

    // Starts the server and the program and waits until the program watches the Shift keys; null
    // (with `error` set) on failure.
    static std::unique_ptr<MainRoad> start(const Options &options, QString *error = nullptr);
    // Prints the program's log when `testFailed` says the running test failed.
    ~MainRoad();

    // Whether the running test has failed; the tests set it, a demonstration leaves it empty.
    static std::function<bool()> &testFailed();

    qint64 programPid() const { return m_program.processId(); }
    // The program's preferences file (it may not exist yet).
    QString preferencesFile() const;
    QUrl serverURL() const { return m_serverURL; }

    // Everything the program logged so far (its info lines included).
    QString programLog();
    // Waits until the program's log holds `needle` after character `from`.
    bool waitForLog(const QString &needle, qsizetype from = 0, int timeoutMs = 20000);
    // Waits for the chip's outcome of a job (done, a failure text, "Copied", "Select text first")
    // logged after character `from`; empty when none came.
    QString waitForOutcome(qsizetype from, int timeoutMs = 30000);
    // The number of chip lines ("chip: ...") logged so far, and the last one.
    QStringList chipLines();

    // The server's request log, and how many rewrites it has seen.
    QJsonArray requests();
    int rewriteRequests();

    // Stops the program by its pid (SIGTERM, then SIGKILL after `waitMs`); true when it ended by
    // itself.
    bool stopProgram(int waitMs = 20000);
    // Ends the program at once by its pid (SIGKILL), as a crash would, leaving its socket behind.
    void killProgram();
    bool programRunning() const { return m_program.state() == QProcess::Running; }
    // How the program ended, once it has: by itself with an exit code, or by a signal.
    struct Ending
    {
        bool ended = false;
        bool bySignal = false;
        int code = 0; // the exit code, or the signal's number
    };
    // Waits until the program ends by itself, at most `timeoutMs`.
    Ending waitForProgramEnd(int timeoutMs = 20000);
    // The environment the program runs in, for starting it again beside or after it.
    QProcessEnvironment programEnvironment() const { return m_program.processEnvironment(); }
    // Starts the program again with the same preferences folder and server, and waits until it
    // watches the Shift keys; its log starts afresh.
    bool restartProgram(QString *error = nullptr);

private:
    MainRoad() = default;
    QTemporaryDir m_home;
    QProcess m_server;
    QProcess m_program;
    QString m_programPath;
    QProcessEnvironment m_environment;
    QString m_log;
    QUrl m_serverURL;
    QByteArray m_token;
};

// The user's hands: Shift gestures by keycode (Xvfb's map: left Shift 50, right Shift 62, "1" 10).
namespace Hands {
constexpr unsigned leftShift = 50;
constexpr unsigned rightShift = 62;
constexpr unsigned digitOne = 10;

// Waits `seconds` with the event loop running (the target and the clipboard keep answering).
void pause(double seconds);
void tap(XTestKeys &keys, unsigned keycode);
// Press, release, ~0.1 s, press, release.
void doubleTap(XTestKeys &keys, unsigned keycode);
void hold(XTestKeys &keys, unsigned keycode, double seconds);
} // namespace Hands
