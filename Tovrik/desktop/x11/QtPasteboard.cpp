#include "Tovrik/desktop/x11/QtPasteboard.h"

#include "Tovrik/desktop/x11/X11Connection.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPasteboard, "app.tovrik.Tovrik.clipboard.owner")

extern char **environ;

namespace {

// How often our own connection is looked at while Qt serves a clipboard manager's reads: each read
// waits at most this long for Qt to answer it.
constexpr int servePollMs = 10;
// How long the quit waits for the keeper to take the clipboard over, and for Qt to learn that a
// clipboard manager holds it.
constexpr int keeperTakeOverWaitMs = 3000;
constexpr int qtCatchUpWaitMs = 1000;

// The process id named by a window or, failing that, by its nearest ancestor that names one; 0
// when none does (the owner of a selection is often a hidden child window of the application).
qint64 pidOfWindow(Display *display, Window window)
{
    const Atom property = XInternAtom(display, "_NET_WM_PID", True);
    if (property == None)
        return 0;
    const Window root = DefaultRootWindow(display);
    for (int steps = 0; window && window != root && steps < 16; ++steps) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &remaining, &data) == Success &&
            data) {
            const qint64 pid = (type == XA_CARDINAL && format == 32 && count == 1)
                                   ? qint64(reinterpret_cast<unsigned long *>(data)[0])
                                   : 0;
            XFree(data);
            if (pid)
                return pid;
        }
        Window parent = None, rootReturn = None;
        Window *children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &childCount))
            return 0;
        if (children)
            XFree(children);
        window = parent;
    }
    return 0;
}

} // namespace

QtPasteboard::QtPasteboard(QObject *parent)
    : QObject(parent), m_clipboard(QGuiApplication::clipboard()), m_x(X11Connection::open())
{
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) {
            ++m_changes;
            announceChange();
        }
    });
    // Once the event loop has ended, before the windows close: Qt's own hand-over to a clipboard
    // manager, which waits a fixed few seconds, finds nothing left to hand over.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QtPasteboard::handOver);
}

QtPasteboard::~QtPasteboard() = default;

const QMimeData *QtPasteboard::contents() const
{
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

void QtPasteboard::setContents(QMimeData *data)
{
    m_clipboard->setMimeData(data, QClipboard::Clipboard);
    ++m_changes; // our own write counts even before Qt's notice arrives
}

bool QtPasteboard::ownsContents() const
{
    return m_clipboard->ownsClipboard();
}

std::optional<QString> QtPasteboard::primaryText(qint64 ownerPid) const
{
    if (!m_x)
        return std::nullopt;
    Display *display = m_x->display();
    const Window owner = XGetSelectionOwner(display, XA_PRIMARY);
    if (owner == None)
        return std::nullopt;
    if (ownerPid > 0) {
        const qint64 pid = pidOfWindow(display, owner);
        if (pid && pid != ownerPid) {
            qCInfo(lcPasteboard) << "the primary selection belongs to another program";
            return std::nullopt;
        }
    }
    const QString text = m_clipboard->text(QClipboard::Selection);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool QtPasteboard::clipboardManagerRuns() const
{
    if (!m_x)
        return false;
    const Atom manager = XInternAtom(m_x->display(), "CLIPBOARD_MANAGER", False);
    return XGetSelectionOwner(m_x->display(), manager) != None;
}

QString QtPasteboard::keeperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tovrik-clipboard-keeper");
}

void QtPasteboard::handOver()
{
    if (!m_x || !ownsContents())
        return;
    if (!clipboardManagerRuns()) {
        startKeeper();
        return;
    }
    qCInfo(lcPasteboard) << "quitting: the clipboard goes to the clipboard manager";
    const ManagerAnswer answer = askManagerToSave(managerSaveWaitMs);
    switch (answer) {
    case ManagerAnswer::saved:
    case ManagerAnswer::taken:
        if (answer == ManagerAnswer::saved)
            qCInfo(lcPasteboard) << "the clipboard manager saved the clipboard";
        else
            qCInfo(lcPasteboard) << "the clipboard has a new owner meanwhile: the manager or a newer copy";
        // Qt must learn the manager holds the clipboard now, or it asks again as its windows close.
        serveClipboardUntil([this] { return !ownsContents(); }, qtCatchUpWaitMs);
        return;
    case ManagerAnswer::refused:
        qCWarning(lcPasteboard) << "the clipboard manager did not save the clipboard";
        break;
    case ManagerAnswer::gone:
        qCWarning(lcPasteboard) << "the clipboard manager ended before it saved the clipboard";
        break;
    case ManagerAnswer::noAnswer:
        qCWarning(lcPasteboard) << "the clipboard manager did not answer within" << managerSaveWaitMs / 1000
                                << "seconds";
        break;
    }
    // Nothing lost: the keeper holds what the manager did not take.
    if (!ownsContents())
        return;
    startKeeper();
    // Once the keeper holds the clipboard, Qt must learn it is no longer ours, or it asks the manager
    // again as its windows close.
    serveClipboardUntil([this] { return !ownsContents(); }, keeperTakeOverWaitMs);
}

QtPasteboard::ManagerAnswer QtPasteboard::askManagerToSave(int waitMs)
{
    Display *display = m_x->display();
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    const Atom property = XInternAtom(display, "_TOVRIK_SAVE_TARGETS", False);
    const Window ours = XGetSelectionOwner(display, clipboard);
    // The answer comes to a window of our own connection; Qt's windows keep serving the reads. The
    // property stays empty: the manager saves every format offered.
    const Window requestor = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, manager, saveTargets, property, requestor, CurrentTime);
    XFlush(display);
    std::optional<ManagerAnswer> answer;
    serveClipboardUntil(
        [&] {
            while (!answer && XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionNotify && event.xselection.requestor == requestor &&
                    event.xselection.selection == manager)
                    answer =
                        event.xselection.property == None ? ManagerAnswer::refused : ManagerAnswer::saved;
            }
            // A manager that holds the clipboard through the window that holds its own selection
            // has saved it, whichever of its answer and its taking comes first.
            if (const Window owner = XGetSelectionOwner(display, clipboard); !answer && owner != ours)
                answer = owner == XGetSelectionOwner(display, manager) ? ManagerAnswer::saved
                                                                       : ManagerAnswer::taken;
            if (!answer && XGetSelectionOwner(display, manager) == None)
                answer = ManagerAnswer::gone;
            return answer.has_value();
        },
        waitMs);
    XDestroyWindow(display, requestor);
    XFlush(display);
    return answer.value_or(ManagerAnswer::noAnswer);
}

void QtPasteboard::serveClipboardUntil(const std::function<bool()> &done, int waitMs)
{
    const QDeadlineTimer deadline(waitMs);
    const int connection = ConnectionNumber(m_x->display());
    while (!done() && !deadline.hasExpired()) {
        // Qt's own connection is read by its event thread; its selection requests are served here.
        // The program's timers, sockets and input stay unattended: it is quitting.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                        QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
        pollfd ready{connection, POLLIN, 0};
        ::poll(&ready, 1, servePollMs);
    }
}

void QtPasteboard::startKeeper()
{
    const QMimeData *data = contents();
    const QString keeper = keeperPath();
    if (!data || !QFileInfo(keeper).isExecutable()) {
        qCWarning(lcPasteboard) << "quitting with no keeper to hold the clipboard: the clipboard is lost";
        return;
    }
    // The formats go through a pipe, never through a file: they may be anything the user copied.
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        const Window owner =
            XGetSelectionOwner(m_x->display(), XInternAtom(m_x->display(), "CLIPBOARD", False));
        out << quint64(owner);
        QList<QPair<QString, QByteArray>> formats;
        for (const QString &format : data->formats()) {
            if (format == QLatin1String("application/x-qt-image"))
                continue;
            const QByteArray bytes = data->data(format);
            if (!bytes.isEmpty())
                formats.append({format, bytes});
        }
        out << formats;
    }
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    const QByteArray path = keeper.toLocal8Bit();
    char *argv[] = {const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        ::close(pipeEnds[1]);
        qCWarning(lcPasteboard) << "the clipboard keeper could not start: the clipboard is lost";
        return;
    }
    // A keeper that died early must not end this program with SIGPIPE.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    qsizetype written = 0;
    while (written < payload.size()) {
        const ssize_t n =
            ::write(pipeEnds[1], payload.constData() + written, size_t(payload.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    ::close(pipeEnds[1]);
    std::signal(SIGPIPE, previous);
    qCInfo(lcPasteboard) << "quitting: the clipboard goes to the keeper, pid" << pid;
}
