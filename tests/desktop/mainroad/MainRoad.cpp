/*
 * Runs the desktop program as a child process with its settings, data and cache in a temporary
 * folder, against a server that is started here or given by the test. The server comes first,
 * because its URL and token go into the Info file the program is pointed to. From then on a test
 * follows the program through its log: programLog() gathers the output in m_log, and the waiting
 * and searching methods read it from there. A position taken in that log holds until
 * restartProgram() clears it. Requests are read from the server itself, and the Hands functions
 * press keys through XTest.
 */
#include "MainRoad.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/XTestKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>

namespace {
// Ceilings for a broken run only: a loaded machine starts toolkits and buses slowly.
constexpr int kProgramStartTimeoutMs = 40000;

QByteArray freshToken()
{
    // bounded(256) excludes its upper end, so each byte is 0 to 255. Hex turns the 32 bytes into
    // 64 plain characters, which fit an environment variable, JSON and an HTTP header alike.
    QByteArray bytes(32, '\0');
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes.toHex();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Narrowed to the owner before the content goes in, since the Info file carries the server's
    // token.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write(content) == content.size();
}

void stopChild(QProcess &process)
{
    // For a process that is not running processId() is 0, and kill(0, ...) would signal the whole
    // process group of the caller, the test included.
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}
} // namespace

// Returns null, with the reason in `error` if one is given, as soon as a step fails. The server
// comes from one of three places, tried in this order: the given Info file, the external server,
// or a server started here.
std::unique_ptr<MainRoad> MainRoad::start(const Options &options, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<MainRoad>();
    };
    // Owned from here on, so that every failed return runs the destructor, which stops a server or
    // program that is already up.
    std::unique_ptr<MainRoad> road(new MainRoad);
    if (!road->m_home.isValid())
        return fail(QStringLiteral("no temporary folder"));
    road->m_token = freshToken();

    if (!options.infoFile.isEmpty()) {
        QFile file(options.infoFile);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read ") + options.infoFile);
        // The file's token replaces the fresh one, because requests() must present the token that
        // this server knows.
        const QJsonObject given = QJsonDocument::fromJson(file.readAll()).object();
        road->m_serverURL = QUrl(given[QStringLiteral("TovrikServerURL")].toString());
        road->m_token = given[QStringLiteral("TovrikServerToken")].toString().toLatin1();
    } else if (options.externalServer.isValid()) {
        road->m_serverURL = options.externalServer;
        road->m_token = options.externalToken;
    } else {
        // The server gets the token through its environment and the program through the Info file;
        // both must hold the same one.
        QProcessEnvironment serverEnvironment = QProcessEnvironment::systemEnvironment();
        serverEnvironment.insert(QStringLiteral("TOVRIK_SERVER_DEV_TOKEN"),
                                 QString::fromLatin1(road->m_token));
        road->m_server.setProcessEnvironment(serverEnvironment);
        // Only the error channel is forwarded: standard output has to stay readable here, since
        // with port 0 the real port is known only from the line the server prints.
        road->m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // One program's few connections: the server keeps a thread ready for each connection it
        // allows (1,024 by default), which a sanitized build starts, and scans at the exit, slowly.
        road->m_server.start(QStringLiteral(TOVRIK_BINARY_DIR "/server/tovrik-server"),
                             QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                         QStringLiteral("--test"), QStringLiteral("--max-connections"),
                                         QStringLiteral("64")} +
                                 options.serverArguments);
        QByteArray output;
        const QRegularExpression listening(QStringLiteral("listening on (http://\\S+/)"));
        QRegularExpressionMatch match;
        const bool up = waitUntil(
            [&] {
                road->m_server.waitForReadyRead(5);
                output += road->m_server.readAllStandardOutput();
                match = listening.match(QString::fromUtf8(output));
                return match.hasMatch() || road->m_server.state() == QProcess::NotRunning;
            },
            kProgramStartTimeoutMs);
        // The wait also ends when the server exits, so a wait that ended in time does not yet mean
        // there is an address.
        if (!up || !match.hasMatch())
            return fail(QStringLiteral("the server did not start: ") + QString::fromUtf8(output));
        road->m_serverURL = QUrl(match.captured(1));
    }

    const QString home = road->m_home.path();
    const QString info = options.infoFile.isEmpty() ? home + QStringLiteral("/Info.json") : options.infoFile;
    // A test can put something in between, such as a proxy, for the program alone: m_serverURL
    // stays the direct address, which requests() uses.
    const QUrl programServer =
        options.programServer ? options.programServer(road->m_serverURL) : road->m_serverURL;
    QJsonObject infoKeys{{"TovrikServerURL", programServer.toString()},
                         {"TovrikServerToken", QString::fromLatin1(road->m_token)}};
    // Inserted last, so an extra key with the same name replaces the server URL or token set
    // above.
    for (auto it = options.extraInfo.begin(); it != options.extraInfo.end(); ++it)
        infoKeys.insert(it.key(), it.value());
    if (options.infoFile.isEmpty() && !writeFile(info, QJsonDocument(infoKeys).toJson()))
        return fail(QStringLiteral("cannot write the Info file"));
    const QString config = home + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/app.tovrik.Tovrik"));
    // The welcome counts as seen unless the test wants a first start or sets welcomeSeen itself. A
    // first start without other preferences gets no preferences file at all.
    QJsonObject preferences = options.preferences;
    if (!options.firstStart && !preferences.contains(QStringLiteral("welcomeSeen")))
        preferences.insert(QStringLiteral("welcomeSeen"), true);
    if (!preferences.isEmpty() && !writeFile(config + QStringLiteral("/app.tovrik.Tovrik/preferences.json"),
                                             QJsonDocument(preferences).toJson()))
        return fail(QStringLiteral("cannot write the preferences"));

    // The XDG folders keep the program away from the user's own files, and the logging rule turns
    // on the categories whose lines the tests wait for. QT_QPA_PLATFORM is dropped so that a
    // platform chosen for the test process does not reach the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TOVRIK_INFO"), info);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.tovrik.*=true"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!options.display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), options.display);
    road->m_environment = environment;
    road->m_program.setProcessEnvironment(environment);
    // Both channels go into one stream, so that programLog() sees everything in a single read.
    road->m_program.setProcessChannelMode(QProcess::MergedChannels);
    road->m_programPath =
        options.program.isEmpty() ? QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik") : options.program;
    road->m_program.start(road->m_programPath, {});
    const QString started =
        options.waitForKeyTap ? QStringLiteral("key tap started") : QStringLiteral("tray icon");
    if (!road->waitForLog(started, 0, kProgramStartTimeoutMs))
        return fail(QStringLiteral("the program did not start (no \"%1\"): ").arg(started) +
                    road->programLog());
    return road;
}

MainRoad::~MainRoad()
{
    stopChild(m_program);
    stopChild(m_server);
    // A failure under load is seldom seen twice: its program's log goes with the test's output.
    if (testFailed() && testFailed()())
        std::fprintf(stderr, "The program's log:\n%s\n", qPrintable(programLog()));
    // The clipboard keeper the program started, which outlives it while it holds the clipboard, is
    // the test's to stop too.
    static const QRegularExpression keeper(QStringLiteral("keeper(?: runs)?, pid (\\d+)"));
    for (auto it = keeper.globalMatch(programLog()); it.hasNext();) {
        const QString pid = it.next().captured(1);
        // The pid comes from a log line and may belong to another process by now, so the name is
        // checked before the signal. Linux cuts comm to 15 characters, hence "tovrik-clipboar".
        QFile name(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("tovrik-clipboar"))
            ::kill(pid_t(pid.toLongLong()), SIGTERM);
    }
}

QString MainRoad::preferencesFile() const
{
    return m_home.path() + QStringLiteral("/config/app.tovrik.Tovrik/preferences.json");
}

MainRoad::Ending MainRoad::waitForProgramEnd(int timeoutMs)
{
    Ending ending;
    ending.ended = waitUntil([&] { return m_program.state() == QProcess::NotRunning; }, timeoutMs);
    if (!ending.ended)
        return ending;
    // Takes in what the program wrote last, so that the log is complete when the caller looks at
    // it.
    programLog();
    ending.bySignal = m_program.exitStatus() == QProcess::CrashExit;
    ending.code = m_program.exitCode();
    return ending;
}

std::function<bool()> &MainRoad::testFailed()
{
    // A static inside the function is made on first use, so another file's static initialiser can
    // set it whatever the order of initialisation. It stays empty if nobody does, which the
    // destructor checks before calling it.
    static std::function<bool()> failed;
    return failed;
}

QString MainRoad::programLog()
{
    m_log += QString::fromUtf8(m_program.readAll());
    return m_log;
}

// Searches from position `from`: a test takes the log's size before it acts, so that an earlier
// line with the same text does not count. The wait also ends when the program exits; the search
// after it decides the result and still finds text written just before the exit.
bool MainRoad::waitForLog(const QString &needle, qsizetype from, int timeoutMs)
{
    return waitUntil(
               [&] {
                   m_program.waitForReadyRead(1);
                   return programLog().indexOf(needle, from) >= 0 ||
                          m_program.state() == QProcess::NotRunning;
               },
               timeoutMs) &&
           programLog().indexOf(needle, from) >= 0;
}

QStringList MainRoad::chipLines()
{
    QStringList lines;
    for (const QString &line : programLog().split(QLatin1Char('\n')))
        if (const qsizetype at = line.indexOf(QStringLiteral("chip: ")); at >= 0)
            lines << line.mid(at + 6);
    // Each entry is what follows "chip: ", 6 characters long, up to the end of its line.
    return lines;
}

QString MainRoad::waitForOutcome(qsizetype from, int timeoutMs)
{
    // Only a chip with one of these four symbols counts as an outcome; others are passed over.
    // From "chip: Done symbol checkmark" the caller gets "Done", and a null string if the program
    // exits or the time runs out first.
    static const QRegularExpression outcome(QStringLiteral(
        "chip: (.*) symbol (checkmark|exclamationmark\\.circle|doc\\.on\\.clipboard|text\\.cursor)"));
    QRegularExpressionMatch match;
    waitUntil(
        [&] {
            m_program.waitForReadyRead(1);
            match = outcome.match(programLog().mid(from));
            return match.hasMatch() || m_program.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return match.hasMatch() ? match.captured(1) : QString();
}

QJsonArray MainRoad::requests()
{
    QNetworkAccessManager network;
    QNetworkRequest request(m_serverURL.resolved(QUrl(QStringLiteral("v1/debug/requests"))));
    request.setRawHeader("Authorization", "Bearer " + m_token);
    QNetworkReply *reply = network.get(request);
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    // A reply without a JSON array, such as a failed one, gives an empty array, just as a server
    // without requests does.
    const QJsonArray log = QJsonDocument::fromJson(reply->readAll()).array();
    delete reply;
    return log;
}

int MainRoad::rewriteRequests()
{
    int count = 0;
    for (const QJsonValue &entry : requests())
        if (entry[QStringLiteral("path")].toString() == QStringLiteral("/v1/rewrite"))
            ++count;
    return count;
}

// True if the program ended on SIGTERM within `waitMs` or was not running; false if it had to be
// killed.
bool MainRoad::stopProgram(int waitMs)
{
    if (m_program.state() == QProcess::NotRunning)
        return true;
    ::kill(pid_t(m_program.processId()), SIGTERM);
    // Handing the clipboard over at the quit may take a clipboard manager a while on a busy machine.
    const bool ended = m_program.waitForFinished(waitMs);
    if (!ended) {
        m_program.kill();
        m_program.waitForFinished(3000);
    }
    programLog();
    return ended;
}

// SIGKILL cannot be caught, so the program runs none of its quit steps, unlike in stopProgram().
void MainRoad::killProgram()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_program.processId()), SIGKILL);
    m_program.waitForFinished(5000);
    programLog();
}

bool MainRoad::restartProgram(QString *error)
{
    stopProgram();
    // Otherwise the first run's "key tap started" would satisfy the wait below at once. The home
    // folder and the server stay, so the new run finds the settings the last one left.
    m_log.clear();
    m_program.setProcessEnvironment(m_environment);
    m_program.setProcessChannelMode(QProcess::MergedChannels);
    m_program.start(m_programPath, {});
    if (waitForLog(QStringLiteral("key tap started"), 0, kProgramStartTimeoutMs))
        return true;
    if (error)
        *error = QStringLiteral("the program did not start its key tap again: ") + programLog();
    return false;
}

namespace Hands {

void pause(double seconds)
{
    // The condition is never met, so the wait lasts its full time: 0.6 seconds become 600 ms.
    waitUntil([] { return false; }, int(seconds * 1000));
}

void tap(XTestKeys &keys, unsigned keycode)
{
    keys.timedHold(keycode, 30);
}

void doubleTap(XTestKeys &keys, unsigned keycode)
{
    keys.timedTaps(keycode, 2, 30, 100);
}

void hold(XTestKeys &keys, unsigned keycode, double seconds)
{
    // Timed by the X server: a starved test process would otherwise hold the key longer than meant.
    keys.timedHold(keycode, static_cast<unsigned long>(seconds * 1000));
}

} // namespace Hands
