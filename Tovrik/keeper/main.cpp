// The clipboard keeper: started by Tovrik as it quits while it holds the clipboard, so the program
// itself ends at once. It reads the contents from its standard input (the window that held them,
// then the formats), takes the clipboard over only while that window still holds it or nobody does
// (a newer copy always wins), and serves the contents until someone else copies. When the session
// has a clipboard manager, the keeper asks it to save the clipboard (the freedesktop
// CLIPBOARD_MANAGER / SAVE_TARGETS convention) and serves its reads; once the manager holds the
// contents the keeper ends, and when the manager does not save them the keeper goes on holding them.
#include "Tovrik/desktop/x11/DisplayLoss.h"

#include <QClipboard>
#include <QDataStream>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// How long the keeper waits for a clipboard manager's answer. Nobody waits on it: past it the keeper
// simply goes on holding the clipboard.
constexpr int managerAnswerWaitMs = 20000;

void report(const char *what)
{
    std::fprintf(stderr, "tovrik-clipboard-keeper: %s\n", what);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv)
{
    // The program that started the keeper may be long gone, and with it the reader of the standard
    // error the keeper inherited: a report must never end the keeper and lose the clipboard.
    std::signal(SIGPIPE, SIG_IGN);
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

    // A connection of its own to watch who owns the clipboard and the manager's selection, told by
    // the server itself, and to ask the manager. Opened first: for a display that is gone there is
    // nothing to keep, and Qt would end the keeper with an abort.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("tovrik-clipboard-keeper"));
    // The X server going away (a logout) ends the keeper quietly, with one line, whichever
    // connection meets it first.
    DisplayLoss::install("tovrik-clipboard-keeper");
    DisplayLoss::watch(display);
    int fixesEvent = 0, fixesError = 0;
    if (!XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        XCloseDisplay(display);
        return 1;
    }
    const Atom clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
    const Atom managerAtom = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const unsigned long ownerChanges = XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask;
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboardAtom, ownerChanges);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), managerAtom, ownerChanges);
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

    // The request to the clipboard manager, while it is open. Its answer comes to a window of the
    // keeper's own connection; Qt's window serves the manager's reads. The property stays empty:
    // the manager saves every format offered.
    const Atom saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    const Atom answerProperty = XInternAtom(display, "_TOVRIK_SAVE_TARGETS", False);
    Window requestor = None;
    bool managerSaved = false;
    if (XGetSelectionOwner(display, managerAtom) != None) {
        requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XConvertSelection(display, managerAtom, saveTargets, answerProperty, requestor, CurrentTime);
        XFlush(display);
        report("asked the clipboard manager to save the clipboard");
    }
    auto closeRequest = [&](const char *outcome) {
        if (requestor == None)
            return;
        XDestroyWindow(display, requestor);
        XFlush(display);
        requestor = None;
        report(outcome);
    };

    // Qt's own change signal misses a newer copy stamped with the very time of ours (a program
    // that copies with no input in between): the server's owner is what counts.
    auto handled = [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionNotify && requestor != None &&
                event.xselection.requestor == requestor && event.xselection.selection == managerAtom) {
                managerSaved = event.xselection.property != None;
                closeRequest(managerSaved ? "the clipboard manager saved the clipboard"
                                          : "the clipboard manager did not save the clipboard: the keeper "
                                            "holds it");
            }
        }
        if (requestor != None && XGetSelectionOwner(display, managerAtom) == None)
            closeRequest("the clipboard manager ended before it saved the clipboard: the keeper holds it");
        if (XGetSelectionOwner(display, clipboardAtom) != mine) {
            closeRequest("the clipboard has a new owner: the clipboard manager or a newer copy");
            return true;
        }
        return managerSaved;
    };
    // The owner checks are round trips that can read events into Xlib's queue, where the socket no
    // longer shows them: the queue is emptied before the socket is waited on again.
    auto settled = [&] {
        do {
            if (handled())
                return true;
        } while (XPending(display));
        return false;
    };
    QSocketNotifier notifier(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &app, [&] {
        if (settled())
            app.quit();
    });
    QTimer::singleShot(managerAnswerWaitMs, &app, [&] {
        closeRequest("the clipboard manager did not answer in time: the keeper holds the clipboard");
    });
    // A copy, or an answer, that came before the notifier watched the connection.
    const int status = settled() ? 0 : app.exec();
    XCloseDisplay(display);
    // Ended here, before Qt's clipboard closes: asked again by Qt, a manager that has the contents
    // already would make the keeper wait seconds for nothing.
    std::_Exit(status);
}
