#include "Tovrik/desktop/x11/QtPasteboard.h"

#include "Tovrik/desktop/x11/DisplayLoss.h"
#include "Tovrik/desktop/x11/KeeperLink.h"
#include "Tovrik/desktop/x11/SelectionOwner.h"
#include "Tovrik/desktop/x11/SelectionReader.h"
#include "Tovrik/desktop/x11/X11Connection.h"
#include "Tovrik/textaccess/PasteItem.h"
#include "TovrikCore/runtime/StageTrace.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>

Q_LOGGING_CATEGORY(lcPasteboard, "app.tovrik.Tovrik.clipboard.owner")

namespace {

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

// A clipboard's formats as they are served and handed on. Qt's own image format is made from the
// real image formats, which are offered themselves; the paste item counts a read only when another
// program makes one.
KeeperProtocol::Formats formatsOf(const QMimeData &data)
{
    const auto *item = dynamic_cast<const PasteItem *>(&data);
    KeeperProtocol::Formats formats;
    for (const QString &format : data.formats()) {
        if (format == QLatin1String("application/x-qt-image"))
            continue;
        formats.append({format, item ? item->bytes(format) : data.data(format)});
    }
    return formats;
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
    m_handOffTimer.setSingleShot(true);
    m_handOffTimer.setInterval(handOffDelayMs);
    connect(&m_handOffTimer, &QTimer::timeout, this, &QtPasteboard::handOff);
    if (m_x)
        m_clipboardAtom = XInternAtom(m_x->display(), "CLIPBOARD", False);
}

void QtPasteboard::useKeeper()
{
    if (!m_owner || !m_x || m_keeper)
        return;
    m_keeper = new KeeperLink(this);
    connect(m_keeper, &KeeperLink::answered, this, &QtPasteboard::onKeeperAnswer);
    m_keeper->start();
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
    settleHandOff();
    m_handedToKeeper = false;
    std::unique_ptr<QMimeData> held(data);
    QHash<QByteArray, QString> formats;
    const quint64 ownership = m_owner->own(SelectionOwner::targetsOf(formatsOf(*held), &formats));
    if (!ownership) {
        m_held.reset();
        m_heldOwnership = 0;
        m_heldFormats.clear();
        return;
    }
    // The program's own paste item is short-lived and stays here; anything else is the user's to
    // keep.
    if (m_keeper && !dynamic_cast<const PasteItem *>(held.get()))
        m_handOffTimer.start();
    m_held = std::move(held);
    m_heldOwnership = ownership;
    m_heldFormats = std::move(formats);
}

bool QtPasteboard::ownsContents() const
{
    if (!m_owner)
        return m_clipboard->ownsClipboard();
    // The keeper's copy is still what we wrote: a copy is not mistaken for it, and its reads cost
    // no round trips to the keeper.
    return m_owner->owns() || keeperHoldsOurs();
}

bool QtPasteboard::keeperHoldsOurs() const
{
    // Also while the hand-off is under way: the keeper's taking over is no copy by another program.
    const quint64 keeper = m_keeper ? m_keeper->keeperWindow() : 0;
    return m_handedToKeeper && keeper && m_x && XGetSelectionOwner(m_x->display(), m_clipboardAtom) == keeper;
}

void QtPasteboard::setWatched(bool watched)
{
    // A hand-off already under way ends before the watch begins (rare: it comes a quarter second
    // after a put-back).
    if (watched && m_watched++ == 0 && m_handOffGeneration && m_keeper &&
        !m_keeper->waitForAnswer(m_handOffGeneration, handOffSettleMs))
        qCWarning(lcPasteboard) << "the clipboard keeper did not answer a hand-off in time";
    if (!watched)
        --m_watched;
}

void QtPasteboard::handOff()
{
    if (!m_keeper || !m_held || !m_owner->owns())
        return;
    if (m_watched > 0) {
        m_handOffTimer.start(); // after the job has seen its copy
        return;
    }
    StageTrace::mark("keeper hand-off");
    m_handOffGeneration = m_keeper->hand(formatsOf(*m_held), m_owner->window());
    m_handedToKeeper = m_handOffGeneration != 0;
    if (m_handedToKeeper)
        StageTrace::mark("clipboard handed to the keeper");
}

void QtPasteboard::settleHandOff()
{
    m_handOffTimer.stop();
    if (!m_handOffGeneration || !m_keeper)
        return;
    if (!m_keeper->waitForAnswer(m_handOffGeneration, handOffSettleMs))
        qCWarning(lcPasteboard) << "the clipboard keeper did not answer a hand-off in time";
    m_handOffGeneration = 0;
}

void QtPasteboard::onKeeperAnswer(const KeeperProtocol::Answer &answer)
{
    if (answer.generation != m_handOffGeneration)
        return;
    m_handOffGeneration = 0;
    if (!answer.held) {
        m_handedToKeeper = false;
        qCInfo(lcPasteboard) << "the clipboard keeper did not take the clipboard: it changed meanwhile";
        return;
    }
    StageTrace::mark("clipboard held by the keeper");
    qCDebug(lcPasteboard) << "the clipboard keeper holds the clipboard";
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

void QtPasteboard::handOver()
{
    // No keeper for a display that is gone: the quit ends here.
    DisplayLoss::endIfGone();
    if (!m_x || !m_owner)
        return;
    settleHandOff();
    if (!keeperHoldsOurs()) {
        if (!m_owner->owns() || !m_held)
            return;
        if (!m_keeper || !m_keeper->waitForConnection(keeperTakeOverWaitMs)) {
            qCWarning(lcPasteboard) << "quitting with no keeper to hold the clipboard: the clipboard is lost";
            return;
        }
        // A keeper that answers late or never keeps nobody waiting for long; a clipboard manager is
        // the keeper's to ask, once the program is gone.
        const quint64 generation = m_keeper->hand(formatsOf(*m_held), m_owner->window());
        const auto answer = m_keeper->waitForAnswer(generation, keeperTakeOverWaitMs);
        if (!answer || !answer->held) {
            qCWarning(lcPasteboard) << "the clipboard keeper did not take the clipboard: it is lost";
            return;
        }
    }
    qCInfo(lcPasteboard) << "quitting: the clipboard goes to the keeper, pid" << m_keeper->keeperPid();
}
