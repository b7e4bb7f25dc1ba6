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
#include <sys/wait.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPasteboard, "app.tovrik.Tovrik.clipboard.owner")

extern char **environ;

namespace {

// How often our own connection is looked at while Qt serves a clipboard manager's reads: each read
// waits at most this long for Qt to answer it.
constexpr int servePollMs = 10;
// How long the quit waits, at most, for the keeper to take the clipboard over.
constexpr int keeperTakeOverWaitMs = 5000;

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

QString QtPasteboard::keeperPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tovrik-clipboard-keeper");
}

void QtPasteboard::handOver()
{
    if (!m_x || !ownsContents())
        return;
    // The keeper takes the clipboard over and, when the session has a clipboard manager, asks it to
    // save the contents: a manager that answers late, or never, keeps nobody waiting for this quit.
    const pid_t keeper = startKeeper();
    if (keeper <= 0)
        return;
    // Once the keeper holds the clipboard, Qt must learn it is no longer ours, or it asks the manager
    // itself as its windows close and waits for the answer. A keeper that ended without taking it (a
    // newer copy came first) ends the wait too.
    serveClipboardUntil(
        [this, keeper] { return !ownsContents() || ::waitpid(keeper, nullptr, WNOHANG) != 0; },
        keeperTakeOverWaitMs);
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

pid_t QtPasteboard::startKeeper()
{
    const QMimeData *data = contents();
    const QString keeper = keeperPath();
    if (!data || !QFileInfo(keeper).isExecutable()) {
        qCWarning(lcPasteboard) << "quitting with no keeper to hold the clipboard: the clipboard is lost";
        return 0;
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
        return 0;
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
        return 0;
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
    return pid;
}
