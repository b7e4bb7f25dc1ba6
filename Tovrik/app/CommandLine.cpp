/*
 * Turns the arguments into a result the caller can act on, and examines the desktop session
 * through the environment and a short-lived X connection. Nothing here prints or exits: parsing
 * fills in text and an exit code, while the two session checks return a message, or nothing when
 * there is none to give.
 */
#include "Tovrik/app/CommandLine.h"

#include "Tovrik/desktop/x11/DisplayLoss.h"

#include "TovrikCore/app/AppVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <X11/Xlib.h>

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Corrects, restyles and translates selected text in place, in any application of an X11 desktop.\n"
        "Select text, then double-tap the right Shift key to correct it or the left one to translate it;\n"
        "hold a Shift key for a menu. Started again while it runs, Tovrik opens its settings window."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("url"), QStringLiteral("A tovrik:// sign-in callback, handed to the running Tovrik."),
        QStringLiteral("[url]"));

    CommandLine line;
    // Fills the shared result and returns a copy, so a caller can return it directly. A stray foo
    // gives "tovrik: Unexpected argument 'foo'.", the hint line and exit code 2.
    const auto fail = [&line](const QString &why) {
        line.output = QStringLiteral("tovrik: %1\nTry 'tovrik --help' for more information.\n").arg(why);
        line.outputIsError = true;
        line.exitCode = usageErrorCode;
        return line;
    };
    // parse() reports errors instead of ending the process as process() would. It runs before the
    // help check, so an unknown option beside --help still yields the error.
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(help)) {
        line.output = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.output = AppVersion::current().fullName() + QLatin1Char('\n');
        return line;
    }
    const QStringList positional = parser.positionalArguments();
    // Every argument's scheme is checked before the count, so "tovrik:a foo" complains about foo
    // rather than about two callbacks.
    for (const QString &argument : positional) {
        if (!argument.startsWith(QStringLiteral("tovrik:"), Qt::CaseInsensitive))
            return fail(QStringLiteral("Unexpected argument '%1'.").arg(argument));
    }
    if (positional.size() > 1)
        return fail(QStringLiteral("Only one sign-in callback can be handed over at a time."));
    if (!positional.isEmpty())
        line.callbackURL = positional.first();
    return line;
}

std::optional<QString> displayProblem()
{
    const QByteArray display = qgetenv("DISPLAY");
    // An empty DISPLAY is treated like an unset one.
    if (display.isEmpty())
        return QStringLiteral("Tovrik needs an X11 desktop session, and DISPLAY is not set.");
    Display *connection = XOpenDisplay(display.constData());
    if (!connection)
        return QStringLiteral("Tovrik needs an X11 desktop session, and the display \"%1\" cannot be opened.")
            .arg(QString::fromLocal8Bit(display));
    // A server that goes away right now ends the start quietly, with one line.
    DisplayLoss::watch(connection);
    // The watch stays on through the close, because XCloseDisplay still talks to the server and
    // can meet a lost connection.
    XCloseDisplay(connection);
    DisplayLoss::forget(connection);
    return std::nullopt;
}

std::optional<QString> waylandNotice()
{
    // Either sign is enough: a non-empty WAYLAND_DISPLAY counts even when XDG_SESSION_TYPE says
    // x11.
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (!wayland)
        return std::nullopt;
    return QStringLiteral(
        "This is a Wayland session: Tovrik runs through XWayland and reaches only the programs that run "
        "under X11 there. In Wayland programs the Shift keys are not seen and no text is read or written.");
}
