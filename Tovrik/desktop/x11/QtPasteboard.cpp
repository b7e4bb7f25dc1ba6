#include "Tovrik/desktop/x11/QtPasteboard.h"

#include "Tovrik/desktop/PasteItem.h"
#include "Tovrik/desktop/x11/DisplayLoss.h"
#include "Tovrik/desktop/x11/SelectionOwner.h"
#include "Tovrik/desktop/x11/SelectionReader.h"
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

// How often the quit looks whether the keeper has taken the clipboard over.
constexpr int keeperLookMs = 10;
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

// The X targets an item is offered under: text also under X's own names for text (UTF8_STRING,
// STRING in Latin-1, TEXT answered in UTF-8), as X programs ask for it; any other format under its
// own name. `formatOf` learns which format each target comes from.
std::vector<SelectionOwner::Target> targetsOf(const QMimeData &data, QHash<QByteArray, QString> &formatOf)
{
    const auto *item = dynamic_cast<const PasteItem *>(&data);
    std::vector<SelectionOwner::Target> targets;
    auto add = [&](const QByteArray &name, const QByteArray &type, QByteArray bytes, const QString &format) {
        if (formatOf.contains(name))
            return;
        targets.push_back({name, type, std::make_shared<const QByteArray>(std::move(bytes))});
        formatOf.insert(name, format);
    };
    for (const QString &format : data.formats()) {
        // Qt's own image format is made from the real image formats, which are offered themselves.
        if (format == QLatin1String("application/x-qt-image"))
            continue;
        // The paste item counts a read only when another program makes one.
        const QByteArray bytes = item ? item->bytes(format) : data.data(format);
        const QByteArray name = format.toUtf8();
        if (format == QLatin1String("text/plain")) {
            add("UTF8_STRING", "UTF8_STRING", bytes, format);
            add(name, name, bytes, format);
            add("STRING", "STRING", QString::fromUtf8(bytes).toLatin1(), format);
            add("TEXT", "UTF8_STRING", bytes, format);
        } else {
            add(name, name, bytes, format);
        }
    }
    return targets;
}

} // namespace

QtPasteboard::QtPasteboard(QObject *parent)
    : QObject(parent), m_clipboard(QGuiApplication::clipboard()), m_x(X11Connection::open()),
      m_reader(SelectionReader::open())
{
    m_owner = SelectionOwner::start([this](quint64 ownership, const QByteArray &target) {
        // Told on the owner's thread; the paste item lives on this one.
        QMetaObject::invokeMethod(
            this, [this, ownership, target] { noteRead(ownership, target); }, Qt::QueuedConnection);
    });
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard) {
            ++m_changes;
            qCDebug(lcPasteboard) << "the clipboard changed";
            announceChange();
        }
    });
    // Once the event loop has ended, before the windows close: Qt's own hand-over to a clipboard
    // manager, which waits a fixed few seconds, finds nothing left to hand over.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QtPasteboard::handOver);
}

QtPasteboard::~QtPasteboard()
{
    // Its thread tells this object of reads: it ends first.
    m_owner.reset();
}

const QMimeData *QtPasteboard::contents() const
{
    if (m_held && ownsContents())
        return m_held.get();
    return m_clipboard->mimeData(QClipboard::Clipboard);
}

void QtPasteboard::setContents(QMimeData *data)
{
    ++m_changes; // our own write counts even before Qt's notice arrives
    if (!m_owner) {
        m_clipboard->setMimeData(data, QClipboard::Clipboard);
        return;
    }
    std::unique_ptr<QMimeData> held(data);
    QHash<QByteArray, QString> formats;
    const quint64 ownership = m_owner->own(targetsOf(*held, formats));
    if (!ownership) {
        m_held.reset();
        m_heldOwnership = 0;
        m_heldFormats.clear();
        return;
    }
    m_held = std::move(held);
    m_heldOwnership = ownership;
    m_heldFormats = std::move(formats);
}

bool QtPasteboard::ownsContents() const
{
    if (!m_owner)
        return m_clipboard->ownsClipboard();
    return m_owner->owns();
}

void QtPasteboard::noteRead(quint64 ownership, const QByteArray &target)
{
    if (ownership != m_heldOwnership || !m_held)
        return;
    if (const auto *item = dynamic_cast<const PasteItem *>(m_held.get()))
        item->noteRead(m_heldFormats.value(target));
}

std::optional<Pasteboard::QuickText> QtPasteboard::quickText() const
{
    if (!m_reader || ownsContents())
        return std::nullopt;
    const auto answers = m_reader->read({"TARGETS", "UTF8_STRING"}, quickReadTimeoutMs);
    if (!answers[0])
        return std::nullopt;
    QuickText quick;
    for (const QByteArray &name : answers[0]->names)
        quick.formats.append(QString::fromUtf8(name));
    if (answers[1] && answers[1]->type == "UTF8_STRING")
        quick.text = QString::fromUtf8(answers[1]->bytes);
    return quick;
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
    // No keeper for a display that is gone: the quit ends here.
    DisplayLoss::endIfGone();
    if (!m_x || !ownsContents())
        return;
    // The keeper takes the clipboard over and, when the session has a clipboard manager, asks it to
    // save the contents: a manager that answers late, or never, keeps nobody waiting for this quit.
    const pid_t keeper = startKeeper();
    if (keeper <= 0)
        return;
    // The keeper's copy is complete once it holds the clipboard; a keeper that ended without taking
    // it (a newer copy came first) ends the wait too.
    const QDeadlineTimer deadline(keeperTakeOverWaitMs);
    while (ownsContents() && ::waitpid(keeper, nullptr, WNOHANG) == 0 && !deadline.hasExpired())
        ::poll(nullptr, 0, keeperLookMs);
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
