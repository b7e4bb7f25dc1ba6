// Tovrik: corrects, restyles and translates selected text in place, in any application.
#include "CrashReports/CrashReports.h"
#include "Tovrik/account/CallbackChannel.h"
#include "Tovrik/app/AppController.h"
#include "Tovrik/app/CommandLine.h"
#include "Tovrik/desktop/x11/DisplayLoss.h"
#include "Tovrik/shell/AppIcon.h"
#include "Tovrik/widgets/AccessibleRole.h"
#include "TovrikCore/app/AppVersion.h"
#include "TovrikCore/app/CoreStrings.h"
#include "TovrikCore/lang/Language.h"
#include "TovrikCore/lang/PreferredLanguages.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int quitPipe[2] = {-1, -1};

// SIGINT and SIGTERM end the program through the event loop, so the quit path (the metrics flush)
// runs as it does for any other quit.
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(quitPipe[1], &byte, 1);
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

// What happens before the program runs: the command line, the display, a running program on the
// same display. Nothing here opens a window; an answer means the process ends with it.
std::optional<int> beforeRunning(int argc, char **argv)
{
    QCoreApplication probe(argc, argv);
    const CommandLine line = CommandLine::parse(QCoreApplication::arguments());
    if (line.output) {
        print(line.outputIsError ? stderr : stdout, *line.output);
        return line.exitCode;
    }
    // A start with a sign-in callback URL hands it to the running program and ends.
    if (line.callbackURL) {
        if (CallbackChannel::forward(*line.callbackURL))
            return 0;
        print(stderr, QStringLiteral("tovrik: no running Tovrik took the sign-in callback.\n"));
        return 1;
    }
    if (const std::optional<QString> problem = displayProblem()) {
        print(stderr, *problem + QLatin1Char('\n'));
        return 1;
    }
    // Tovrik already runs on this display: it opens its settings window, and this start ends.
    if (CallbackChannel::handOver())
        return 0;
    return std::nullopt;
}

} // namespace

int main(int argc, char **argv)
{
    // A write into a connection whose other end is gone (the X server at a logout, a keeper that
    // ended) must come back as an error the program handles, not end it with SIGPIPE before it
    // notices the loss.
    std::signal(SIGPIPE, SIG_IGN);
    if (const std::optional<int> exitCode = beforeRunning(argc, argv))
        return *exitCode;

    // The key tap and the text access are X11's; in a Wayland session the program runs through
    // XWayland, whatever toolkit default the session sets.
    const std::optional<QString> wayland = waylandNotice();
    qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus);
    QApplication app(argc, argv);
    AccessibleRole::install();
    // A logout takes the X server away: the program then ends in one place, quietly.
    DisplayLoss::install();
    QApplication::setApplicationName(QStringLiteral("Tovrik"));
    // The desktop entry's name ties the windows to the installed entry (task bars group them under
    // it); the icon shows on every window even where no entry or icon theme is installed.
    QApplication::setDesktopFileName(QStringLiteral(TOVRIK_APP_ID));
    QApplication::setWindowIcon(AppIcon::icon());
    QApplication::setQuitOnLastWindowClosed(false);
    if (wayland)
        print(stderr, *wayland + QLatin1Char('\n'));

    // Exactly one program per user and display owns the key tap.
    CallbackChannel channel;
    switch (channel.claim()) {
    case CallbackChannel::Claim::listening:
        break;
    case CallbackChannel::Claim::heldByAnother:
        if (CallbackChannel::handOver())
            return 0;
        print(stderr, QStringLiteral("tovrik: another Tovrik runs on this display but does not answer.\n"));
        return 1;
    case CallbackChannel::Claim::failed:
        print(stderr, QStringLiteral("tovrik: later starts and sign-in callbacks cannot reach this one.\n"));
        break;
    }

    const QStringList languages = preferredLanguages();
    CoreStrings::install(languages);
    QTranslator appStrings;
    if (appStrings.load(QStringLiteral("Tovrik_") + QString(Language::interfaceLocale()).replace('-', '_'),
                        QStringLiteral(":/app.tovrik.Tovrik/i18n")))
        QCoreApplication::installTranslator(&appStrings);

    const InfoDictionary info = Info::load();
    CrashReports::start(info);

    AppController controller(info, channel);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &controller, &AppController::prepareToQuit);

    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, quitPipe) == 0) {
        auto notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
        std::signal(SIGINT, onQuitSignal);
        std::signal(SIGTERM, onQuitSignal);
    }

    std::fprintf(stderr,
                 "%s is running. Select text, then double-tap the right Shift key to correct it, or the "
                 "left one to translate it; hold a Shift key for a menu.\n",
                 qPrintable(AppVersion::current().fullName()));
    controller.start();
    return app.exec();
}
