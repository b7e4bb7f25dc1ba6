#include "Tovrik/keeper/ClipboardKeeper.h"

#include "Tovrik/desktop/x11/SelectionOwner.h"
#include "Tovrik/desktop/x11/X11Connection.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

void report(const char *what)
{
    std::fprintf(stderr, "tovrik-clipboard-keeper: %s\n", what);
    std::fflush(stderr);
}

} // namespace

ClipboardKeeper::ClipboardKeeper() : m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ClipboardKeeper::accept);
}

ClipboardKeeper::~ClipboardKeeper()
{
    m_server->close();
    // Its thread serves the clipboard; it ends before the connections go.
    m_owner.reset();
}

bool ClipboardKeeper::start(const QString &socketPath)
{
    m_owner = SelectionOwner::start({});
    m_watch = X11Connection::open();
    int fixesEvent = 0, fixesError = 0;
    if (!m_owner || !m_watch || !XFixesQueryExtension(m_watch->display(), &fixesEvent, &fixesError))
        return false;
    Display *display = m_watch->display();
    m_clipboard = XInternAtom(display, "CLIPBOARD", False);
    m_managerSelection = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const unsigned long ownerChanges = XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask;
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_clipboard, ownerChanges);
    XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_managerSelection, ownerChanges);
    XFlush(display);
    m_fixesEvent = fixesEvent;
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ClipboardKeeper::watch);

    // The caller holds the lock beside the socket: a socket found here was left by a keeper that
    // ended without removing it.
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath)) {
        report("cannot listen on its socket");
        return false;
    }
    // Started for a program that connects at once; one that never does leaves it nothing to do.
    QTimer::singleShot(firstProgramWaitMs, this, [this] {
        m_hadProgram = true;
        quitWhenUnneeded();
    });
    return true;
}

void ClipboardKeeper::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!KeeperProtocol::peerIsThisUser(*socket)) {
            report("a connection from another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_programs.insert(socket, {});
        m_hadProgram = true;
        socket->write(KeeperProtocol::encode(KeeperProtocol::Answer{0, false, m_owner->window()}));
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { dropped(socket); });
    }
}

void ClipboardKeeper::readFrom(QLocalSocket *socket)
{
    const auto found = m_programs.find(socket);
    if (found == m_programs.end())
        return;
    found->reader.append(socket->readAll());
    while (const auto body = found->reader.next()) {
        if (const auto request = KeeperProtocol::decodeHold(*body)) {
            found->window = request->expectedOwner;
            m_programWindows.insert(request->expectedOwner);
            hold(socket, *request);
        }
    }
    if (found->reader.broken()) {
        report("a program sent more than a clipboard can hold: its connection is closed");
        socket->abort();
    }
}

void ClipboardKeeper::hold(QLocalSocket *socket, const KeeperProtocol::Hold &request)
{
    const quint64 ownership = m_owner->own(SelectionOwner::targetsOf(request.formats),
                                           static_cast<unsigned long>(request.expectedOwner));
    // A refusal means someone copied something newer: whatever was held before is gone too.
    m_holding = ownership != 0;
    m_managerSaved = false; // what a manager saved earlier is not this
    m_lentTo = 0;
    m_formats = m_holding ? request.formats : KeeperProtocol::Formats();
    socket->write(
        KeeperProtocol::encode(KeeperProtocol::Answer{request.generation, m_holding, m_owner->window()}));
    socket->flush();
}

void ClipboardKeeper::dropped(QLocalSocket *socket)
{
    m_programs.remove(socket);
    socket->deleteLater();
    if (m_programs.isEmpty() && m_holding) {
        report("the program is gone: the keeper holds the clipboard");
        askManager();
    }
    // The program's end may be queued on the watch connection already, read there by a round trip:
    // the socket would not show it again.
    watch();
}

void ClipboardKeeper::askManager()
{
    Display *display = m_watch->display();
    if (m_requestor != None || XGetSelectionOwner(display, m_managerSelection) == None)
        return;
    // The manager reads the clipboard from the owner's thread; its answer comes to a window of the
    // watch connection. The property stays empty: the manager saves every format offered.
    m_managerSaved = false;
    m_requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, m_managerSelection, XInternAtom(display, "SAVE_TARGETS", False),
                      XInternAtom(display, "_TOVRIK_SAVE_TARGETS", False), m_requestor, CurrentTime);
    XFlush(display);
    report("asked the clipboard manager to save the clipboard");
    const unsigned long requestor = m_requestor;
    QTimer::singleShot(managerAnswerWaitMs, this, [this, requestor] {
        if (m_requestor == requestor)
            closeManagerRequest(
                "the clipboard manager did not answer in time: the keeper holds the clipboard");
    });
}

void ClipboardKeeper::closeManagerRequest(const char *outcome)
{
    if (m_requestor == None)
        return;
    XDestroyWindow(m_watch->display(), m_requestor);
    XFlush(m_watch->display());
    m_requestor = None;
    report(outcome);
}

void ClipboardKeeper::watch()
{
    Display *display = m_watch->display();
    // The owner checks are round trips that can read events into Xlib's queue, where the socket no
    // longer shows them: the queue is emptied before the socket is waited on again.
    do {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionNotify && m_requestor != None &&
                event.xselection.requestor == m_requestor &&
                event.xselection.selection == m_managerSelection) {
                m_managerSaved = event.xselection.property != None;
                closeManagerRequest(m_managerSaved ? "the clipboard manager saved the clipboard"
                                                   : "the clipboard manager did not save the clipboard: the "
                                                     "keeper holds it");
            } else if (event.type == m_fixesEvent + XFixesSelectionNotify) {
                const auto &notice = reinterpret_cast<const XFixesSelectionNotifyEvent &>(event);
                if (notice.selection == m_clipboard)
                    noteOwner(notice.owner);
            }
        }
        if (m_requestor != None && XGetSelectionOwner(display, m_managerSelection) == None)
            closeManagerRequest(
                "the clipboard manager ended before it saved the clipboard: the keeper holds it");
        // Once the manager holds what it saved, the keeper's copy is of no more use.
        if (m_managerSaved) {
            m_holding = false;
            m_lentTo = 0;
            m_formats.clear();
        }
        takeBackWhenOrphaned();
    } while (XPending(display));
    quitWhenUnneeded();
}

void ClipboardKeeper::noteOwner(unsigned long owner)
{
    // Every change of owner, in the server's order, so that a program that took the clipboard and
    // ended at once is still seen taking it. Qt's own change signal would miss a newer copy stamped
    // with the very time of ours.
    if (owner == m_owner->window()) {
        m_holding = !m_formats.isEmpty();
        m_lentTo = 0;
        return;
    }
    if (owner == None) // its holder ended: the program the clipboard was lent to, if any
        return;
    const bool held = m_holding;
    m_holding = false;
    // Lent to a program of ours for a moment; anyone else's copy is newer than ours.
    m_lentTo = (held || m_lentTo) && m_programWindows.contains(owner) ? owner : 0;
    if (!m_lentTo)
        m_formats.clear();
    if (held)
        closeManagerRequest("the clipboard has a new owner: the clipboard manager or a newer copy");
}

bool ClipboardKeeper::isConnectedProgramWindow(quint64 window) const
{
    for (const Program &program : m_programs)
        if (window && program.window == window)
            return true;
    return false;
}

void ClipboardKeeper::takeBackWhenOrphaned()
{
    // The program's end reaches the X server and the socket in either order: both look.
    if (!m_lentTo || isConnectedProgramWindow(m_lentTo) ||
        XGetSelectionOwner(m_watch->display(), m_clipboard) != None)
        return;
    m_lentTo = 0;
    m_holding = m_owner->own(SelectionOwner::targetsOf(m_formats), 0UL) != 0;
    if (!m_holding) {
        m_formats.clear();
        return;
    }
    report("the program ended while it held the clipboard: the keeper holds it again");
    if (m_programs.isEmpty())
        askManager();
}

void ClipboardKeeper::quitWhenUnneeded()
{
    if (m_hadProgram && m_programs.isEmpty() && !m_holding && !m_lentTo)
        QCoreApplication::exit(0);
}
