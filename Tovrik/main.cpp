// Tovrik: corrects, restyles and translates selected text in place, in any application.
#include "CrashReports/CrashReports.h"
#include "Tovrik/account/CallbackChannel.h"
#include "Tovrik/app/AppController.h"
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

bool isX11Session()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

int main(int argc, char **argv)
{
    // A second start with a sign-in callback URL hands it to the running program and ends.
    {
        QCoreApplication probe(argc, argv);
        bool delivered = false;
        if (CallbackChannel::forwardFromArguments(QCoreApplication::arguments(), &delivered))
            return delivered ? 0 : 1;
    }

    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tovrik"));
    QApplication::setDesktopFileName(QStringLiteral(TOVRIK_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);

    if (!isX11Session()) {
        std::fprintf(stderr,
                     "Tovrik needs an X11 session: on Wayland no program may watch the Shift keys or "
                     "type for you without special rights. Log in to an X11 session and start it again.\n");
        return 2;
    }

    const QStringList languages = preferredLanguages();
    CoreStrings::install(languages);
    QTranslator appStrings;
    if (appStrings.load(QStringLiteral("Tovrik_") + QString(Language::interfaceLocale()).replace('-', '_'),
                        QStringLiteral(":/app.tovrik.Tovrik/i18n")))
        QCoreApplication::installTranslator(&appStrings);

    const InfoDictionary info = Info::load();
    CrashReports::start(info);

    AppController controller(info);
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
