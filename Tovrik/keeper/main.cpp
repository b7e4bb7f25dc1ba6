// The clipboard keeper: started by Tovrik as it quits while it holds the clipboard on a desktop
// without a clipboard manager. It reads the contents from its standard input (the window that
// held them, then the formats), takes the clipboard over only while that window still holds it or
// nobody does (a newer copy always wins), and serves the contents until someone else copies.
#include <QClipboard>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

int main(int argc, char **argv)
{
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return 1;
    const QByteArray payload = input.readAll();
    quint64 heldBy = 0;
    QList<QPair<QString, QByteArray>> formats;
    QDataStream in(payload);
    in >> heldBy >> formats;
    if (in.status() != QDataStream::Ok || formats.isEmpty())
        return 1;

    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tovrik-clipboard-keeper"));
    // A connection of its own to watch who owns the clipboard, told by the server itself.
    Display *display = XOpenDisplay(nullptr);
    int fixesEvent = 0, fixesError = 0;
    if (!display)
        return 1;
    if (!XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        XCloseDisplay(display);
        return 1;
    }
    const Atom clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboardAtom,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    const Window before = XGetSelectionOwner(display, clipboardAtom);
    if (before != None && before != Window(heldBy)) {
        XCloseDisplay(display);
        return 0; // someone copied something newer meanwhile
    }

    auto *data = new QMimeData;
    for (const auto &[format, bytes] : formats)
        data->setData(format, bytes);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data, QClipboard::Clipboard);
    const Window mine = XGetSelectionOwner(display, clipboardAtom);
    if (mine == None || mine == before) {
        XCloseDisplay(display);
        return 0; // the clipboard could not be taken over (a newer copy won the race)
    }

    // Qt's own change signal misses a newer copy stamped with the very time of ours (a program
    // that copies with no input in between): the server's owner is what counts.
    auto newerCopy = [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        return XGetSelectionOwner(display, clipboardAtom) != mine;
    };
    QSocketNotifier notifier(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        if (newerCopy())
            app.quit();
    });
    // A copy made before the notifier watched the connection.
    if (newerCopy()) {
        XCloseDisplay(display);
        return 0;
    }
    const int status = app.exec();
    XCloseDisplay(display);
    return status;
}
