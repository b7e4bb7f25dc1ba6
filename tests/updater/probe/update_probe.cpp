// A stand-in for Tovrik in the update end-to-end test: the real Updates over the real framework
// and the desktop's away notifications, with nothing else of the program. Its Info dictionary
// lives in its version folder (../Info.json beside bin/), so one build can play two releases.
// It appends what happens to the file named by TOVRIK_PROBE_STATUS, one line per fact.
#include "Tovrik/desktop/x11/DesktopAwayNotifications.h"
#include "Tovrik/shell/Updates.h"
#include "Tovrik/updater/StandardUpdater.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(quitPipe[1], &byte, 1);
}

void status(const QString &line)
{
    QFile file(qEnvironmentVariable("TOVRIK_PROBE_STATUS"));
    if (file.open(QIODevice::Append | QIODevice::WriteOnly))
        file.write(line.toUtf8() + '\n');
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    double firstCheck = StandardUpdater::defaultFirstCheckDelay;
    const QStringList arguments = QCoreApplication::arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--first-check-after"));
        at > 0 && at + 1 < arguments.size())
        firstCheck = arguments.at(at + 1).toDouble();

    QFile infoFile(QCoreApplication::applicationDirPath() + QStringLiteral("/../Info.json"));
    const InfoDictionary info =
        infoFile.open(QIODevice::ReadOnly) ? Info::fromJson(infoFile.readAll()) : InfoDictionary{};

    DesktopAwayNotifications away;
    QObject::connect(&away, &DesktopAwayNotifications::sessionFound,
                     [](const QString &path) { status(QStringLiteral("session ") + path); });
    Updates::Environment environment;
    environment.makeUpdater = StandardUpdater::factory(info, firstCheck);
    environment.away = &away;
    Updates updates(info, environment);
    updates.recordEvent = [](const ClientMetricEvent &event) {
        const auto &updater = std::get<ClientMetricEvent::UpdaterEvent>(event.value);
        status(
            QStringLiteral("event %1 %2")
                .arg(QLatin1String(MetricEnum<ClientMetricEvent::UpdaterAction>::names[int(updater.action)]),
                     QLatin1String(
                         MetricEnum<ClientMetricEvent::UpdaterOutcome>::names[int(updater.outcome)])));
    };
    QObject::connect(&updates, &Updates::isUpdateReadyChanged,
                     [](bool ready) { status(QStringLiteral("ready %1").arg(int(ready))); });

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, quitPipe) == 0) {
        auto notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, onQuitSignal);
        std::signal(SIGTERM, onQuitSignal);
    }
    status(QStringLiteral("running %1 %2 pid %3 available %4")
               .arg(Info::text(info, QStringLiteral("CFBundleVersion")).value_or(QStringLiteral("?")),
                    QCoreApplication::applicationFilePath())
               .arg(::getpid())
               .arg(int(updates.isAvailable())));
    return app.exec();
}
