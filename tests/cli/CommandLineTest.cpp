// The program's command line as a terminal user meets it: help, version, mistakes and a start
// without a display, each answered before the program touches a display.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The defaults describe a crash with code -1, so a run that never finishes fails the status and
// exit code checks without a flag of its own.
struct Outcome
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with no display and a private home, so it can reach no desktop and no other
// running program.
Outcome tovrik(const QStringList &arguments, const QProcessEnvironment &extra = {})
{
    // Static, so the runs of one test process share this directory; it is deleted when the process
    // ends.
    static QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child inherits the tester's environment, so the variables that could lead it to a real
    // desktop are taken out first.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // Applied last so the caller wins: the display test puts DISPLAY back with \":4093\" after the
    // loop above removed it.
    for (const QString &key : extra.keys())
        environment.insert(key, extra.value(key));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TOVRIK_BINARY_DIR "/Tovrik/tovrik"), arguments);
    Outcome run;
    // This is false after 30 seconds and also when the program could not be started. Both return
    // the default outcome, without any output read so far. The wait after the kill lets the child
    // end before its QProcess is destroyed.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus();
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

TEST(CommandLine, HelpPrintsTheUsageAndEnds)
{
    for (const char *option : {"--help", "-h"}) {
        const Outcome run = tovrik({QLatin1String(option)});
        EXPECT_EQ(run.status, QProcess::NormalExit) << option;
        EXPECT_EQ(run.exitCode, 0) << option;
        EXPECT_TRUE(run.out.contains(QStringLiteral("Usage:"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("--version"))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("tovrik://"))) << run.out.toStdString();
        // Help belongs on standard output alone, so even a stray warning on the error stream fails
        // the test.
        EXPECT_EQ(run.err, QString()) << run.err.toStdString();
    }
}

TEST(CommandLine, VersionPrintsTheVersionLineOfTheInfoDictionary)
{
    QTemporaryDir dir;
    const QString info = dir.filePath(QStringLiteral("Info.json"));
    QFile file(info);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The version carries a leading space and a trailing newline on purpose: the exact match on
    // \"Tovrik 3.4.5\n\" below holds only if the program trims it.
    file.write(QJsonDocument(
                   QJsonObject{{"CFBundleDisplayName", "Tovrik"}, {"CFBundleShortVersionString", " 3.4.5\n"}})
                   .toJson());
    // Closing writes out the buffered JSON, which must be on disk before the child process reads
    // it.
    file.close();
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("TOVRIK_INFO"), info);
    const Outcome run = tovrik({QStringLiteral("--version")}, extra);
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("Tovrik 3.4.5\n"));
}

TEST(CommandLine, MistakesEndWithCodeTwoAndSayWhat)
{
    // Each row pairs the arguments with the piece of the message that names the mistake: the long
    // option without its dashes, the short option and the stray word in quotes.
    const struct
    {
        QStringList arguments;
        const char *said;
    } cases[] = {
        {{QStringLiteral("--frobnicate")}, "frobnicate"},
        {{QStringLiteral("-x")}, "'x'"},
        {{QStringLiteral("settings")}, "'settings'"},
    };
    for (const auto &c : cases) {
        const Outcome run = tovrik(c.arguments);
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.exitCode, 2) << c.said;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.said))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("--help"))) << run.err.toStdString();
        EXPECT_EQ(run.out, QString());
    }
}

TEST(CommandLine, WithoutADisplayItSaysSoInOneLineAndEnds)
{
    QProcessEnvironment unreachable;
    unreachable.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4093"));
    const struct
    {
        const char *name;
        QProcessEnvironment environment;
        const char *line;
    } cases[] = {
        {"no DISPLAY", {}, "Tovrik needs an X11 desktop session, and DISPLAY is not set.\n"},
        {"a display that cannot be opened", unreachable,
         "Tovrik needs an X11 desktop session, and the display \":4093\" cannot be opened.\n"},
    };
    for (const auto &c : cases) {
        const Outcome run = tovrik({}, c.environment);
        EXPECT_EQ(run.status, QProcess::NormalExit) << c.name; // no crash, no core dump
        // Code 1 means the command line was understood but the start failed; mistakes in the
        // arguments give 2.
        EXPECT_EQ(run.exitCode, 1) << c.name;
        // The whole error stream is compared, so a second line, such as a message from Qt itself,
        // fails too.
        EXPECT_EQ(run.err, QLatin1String(c.line)) << c.name;
    }
}

TEST(CommandLine, ACallbackWithNoProgramRunningIsNotDelivered)
{
    // The private runtime directory hides any running program from this one, so delivery has to
    // fail.
    const Outcome run = tovrik({QStringLiteral("tovrik://auth/callback?state=s&code=c")});
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("no running Tovrik"))) << run.err.toStdString();
    // An error message that quoted the whole callback address would fail here.
    EXPECT_FALSE(run.err.contains(QStringLiteral("code=c"))) << "the one-time code must not be shown";
}

} // namespace
