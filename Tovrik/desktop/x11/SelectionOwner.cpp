#include "Tovrik/desktop/x11/SelectionOwner.h"

#include "Tovrik/desktop/x11/DisplayLoss.h"
#include "Tovrik/desktop/x11/X11Connection.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

Q_LOGGING_CATEGORY(lcSelectionOwner, "app.tovrik.Tovrik.clipboard.owner")

namespace {

using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long the owner's thread waits for the server to report its own property change: the server
// answers at once unless it is stuck, and then nothing on the desktop works either.
constexpr milliseconds serverAnswerWait{2000};
// How long the caller of `own` waits for the owner's thread.
constexpr milliseconds ownAnswerWait{5000};
// The largest piece of a transfer, as X programs commonly use: small enough for any server's
// request size, large enough to move an image in a few dozen round trips.
constexpr long largestPiece = 256 * 1024;

// Server times are milliseconds that wrap every 49.7 days: "later" means less than half the range
// ahead.
bool isLater(Time a, Time b)
{
    return qint32(quint32(a) - quint32(b)) > 0;
}

// Waits until the connection has something to read, at most until `deadline`.
bool waitReadable(Display *display, Steady::time_point deadline)
{
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Steady::now()).count();
    if (left <= 0)
        return false;
    pollfd ready{ConnectionNumber(display), POLLIN, 0};
    return ::poll(&ready, 1, int(left)) > 0;
}

// A target as the server knows it.
struct Served
{
    Atom name = None;
    Atom type = None;
    QByteArray targetName;
    std::shared_ptr<const QByteArray> bytes;
};

// A read too large for one property, under way: the reader deletes the property for each piece.
struct Transfer
{
    Window requestor = None;
    Atom property = None;
    Atom type = None;
    std::shared_ptr<const QByteArray> bytes;
    qsizetype sent = 0;
    Steady::time_point lastMove;
};

} // namespace

// Everything the owner's thread touches; only that thread uses it once started.
struct SelectionOwner::Loop
{
    std::unique_ptr<X11Connection> x;
    Display *display = nullptr;
    Window window = None;
    Atom clipboard = None, targets = None, timestamp = None, multiple = None, incr = None,
         stampProperty = None;
    int fixesEvent = -1;
    qsizetype pieceBytes = 0;
    ReadListener onRead;
    std::atomic<bool> *owns = nullptr;

    quint64 ownership = 0;
    Time ownedSince = CurrentTime;
    std::vector<Served> served;
    // The clipboard's last change as the server reported it, when one was seen.
    std::optional<Time> lastChange;
    std::optional<Time> stampSeen;
    std::vector<Transfer> transfers;
    std::map<QByteArray, Atom> atoms;

    void dispatch(XEvent &event);
    quint64 own(std::vector<Target> targets, std::optional<Window> onlyFrom);
    std::optional<Time> serverTime();
    std::vector<Served> intern(std::vector<Target> targets);
    void noteChange(Time time)
    {
        if (!lastChange || isLater(time, *lastChange))
            lastChange = time;
    }

    void answer(const XSelectionRequestEvent &request);
    bool answerOne(Window requestor, Atom target, Atom property);
    bool answerMany(Window requestor, Atom property);
    void startTransfer(Window requestor, Atom property, const Served &target);
    void movePiece(Window requestor, Atom property);
    void endTransfer(std::vector<Transfer>::iterator transfer);
    void dropStalledTransfers();
};

std::unique_ptr<SelectionOwner> SelectionOwner::start(ReadListener onRead)
{
    auto loop = std::make_unique<Loop>();
    loop->x = X11Connection::open();
    if (!loop->x)
        return nullptr;
    Display *display = loop->x->display();
    loop->display = display;
    const Window root = DefaultRootWindow(display);
    loop->window = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    // Its own property changes tell the server's time.
    XSelectInput(display, loop->window, PropertyChangeMask);
    // Clipboard tools and the program's own checks tell owners apart by their process.
    const long pid = long(::getpid());
    XChangeProperty(display, loop->window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
    loop->clipboard = XInternAtom(display, "CLIPBOARD", False);
    loop->targets = XInternAtom(display, "TARGETS", False);
    loop->timestamp = XInternAtom(display, "TIMESTAMP", False);
    loop->multiple = XInternAtom(display, "MULTIPLE", False);
    loop->incr = XInternAtom(display, "INCR", False);
    loop->stampProperty = XInternAtom(display, "_TOVRIK_SERVER_TIME", False);
    int fixesEvent = 0, fixesError = 0;
    if (XFixesQueryExtension(display, &fixesEvent, &fixesError)) {
        loop->fixesEvent = fixesEvent;
        XFixesSelectSelectionInput(display, root, loop->clipboard, XFixesSetSelectionOwnerNotifyMask);
    }
    long maxRequest = XExtendedMaxRequestSize(display);
    if (maxRequest == 0)
        maxRequest = XMaxRequestSize(display);
    // The request's own header takes a little of the largest request.
    loop->pieceBytes = std::min(maxRequest * 4, largestPiece) - 100;
    loop->onRead = std::move(onRead);
    XFlush(display);

    std::unique_ptr<SelectionOwner> owner(new SelectionOwner(std::move(loop)));
    if (::pipe2(owner->m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    owner->m_thread = std::thread([raw = owner.get()] { raw->run(); });
    return owner;
}

SelectionOwner::SelectionOwner(std::unique_ptr<Loop> loop) : m_loop(std::move(loop))
{
    m_window = m_loop->window;
    m_loop->owns = &m_owns;
}

SelectionOwner::~SelectionOwner()
{
    // Without its display the thread may wait for the end of the process rather than end (an Xlib
    // that cannot return from a broken connection): that end is now.
    DisplayLoss::endIfGone();
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        const char wake = 1;
        [[maybe_unused]] const auto written = ::write(m_wake[1], &wake, 1);
        m_thread.join();
    }
    for (int end : m_wake) {
        if (end >= 0)
            ::close(end);
    }
}

std::vector<SelectionOwner::Target>
SelectionOwner::targetsOf(const QList<QPair<QString, QByteArray>> &formats,
                          QHash<QByteArray, QString> *formatOf)
{
    std::vector<Target> targets;
    QHash<QByteArray, QString> seen;
    auto add = [&](const QByteArray &name, const QByteArray &type, QByteArray bytes, const QString &format) {
        if (seen.contains(name))
            return;
        targets.push_back({name, type, std::make_shared<const QByteArray>(std::move(bytes))});
        seen.insert(name, format);
    };
    for (const auto &[format, bytes] : formats) {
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
    if (formatOf)
        *formatOf = std::move(seen);
    return targets;
}

quint64 SelectionOwner::own(std::vector<Target> targets, std::optional<unsigned long> onlyFrom)
{
    std::unique_lock lock(m_mutex);
    const quint64 request = ++m_requests;
    m_request.emplace(Request{request, std::move(targets), onlyFrom});
    const char wake = 1;
    [[maybe_unused]] const auto written = ::write(m_wake[1], &wake, 1);
    if (!m_answered.wait_for(lock, ownAnswerWait,
                             [&] { return m_lost || (m_answer && m_answer->first == request); })) {
        m_request.reset();
        qCWarning(lcSelectionOwner) << "the X server did not answer: the clipboard was not taken";
        return 0;
    }
    if (m_lost) {
        m_request.reset();
        return 0;
    }
    return m_answer->second;
}

void SelectionOwner::run()
{
    Loop &loop = *m_loop;
    Display *display = loop.display;
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            loop.dispatch(event);
        }
        // The X server went away: the thread ends quietly, and the clipboard is nobody's of ours.
        if (loop.x->isLost()) {
            m_owns = false;
            {
                std::lock_guard lock(m_mutex);
                m_lost = true;
            }
            m_answered.notify_all();
            return;
        }
        std::optional<Request> request;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            request = std::exchange(m_request, std::nullopt);
        }
        if (request) {
            const quint64 ownership = loop.own(std::move(request->targets), request->onlyFrom);
            {
                std::lock_guard lock(m_mutex);
                m_answer.emplace(request->number, ownership);
            }
            m_answered.notify_all();
            continue;
        }
        loop.dropStalledTransfers();
        // Flushing can read what the server sent into Xlib's queue, where the socket no longer shows
        // it: the queue is looked at after the flush, and the socket waited on only when it is empty.
        if (XPending(display))
            continue;
        pollfd ready[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // A stalled transfer is looked at now and then; otherwise only the server or a request wakes.
        ::poll(ready, 2, loop.transfers.empty() ? -1 : transferPatienceMs / 5);
        if (ready[1].revents & POLLIN) {
            char drained[64];
            while (::read(m_wake[0], drained, sizeof drained) > 0) {
            }
        }
    }
}

void SelectionOwner::Loop::dispatch(XEvent &event)
{
    switch (event.type) {
    case SelectionRequest:
        answer(event.xselectionrequest);
        return;
    case SelectionClear:
        if (event.xselectionclear.window == window && event.xselectionclear.selection == clipboard) {
            // Transfers under way keep their bytes and finish; nothing new is served.
            owns->store(false);
            served.clear();
            noteChange(event.xselectionclear.time);
        }
        return;
    case PropertyNotify:
        if (event.xproperty.window == window && event.xproperty.atom == stampProperty)
            stampSeen = event.xproperty.time;
        else if (event.xproperty.state == PropertyDelete)
            movePiece(event.xproperty.window, event.xproperty.atom);
        return;
    default:
        if (fixesEvent >= 0 && event.type == fixesEvent + XFixesSelectionNotify) {
            const auto &notice = reinterpret_cast<const XFixesSelectionNotifyEvent &>(event);
            if (notice.selection == clipboard)
                noteChange(notice.selection_timestamp);
        }
        return;
    }
}

std::optional<Time> SelectionOwner::Loop::serverTime()
{
    stampSeen.reset();
    XChangeProperty(display, window, stampProperty, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XFlush(display);
    const auto deadline = Steady::now() + serverAnswerWait;
    // Events are handled in the order the server sent them: a change of owner it made before our
    // property change is known by the time the change is reported.
    while (!stampSeen) {
        if (x->isLost() || (!XPending(display) && !waitReadable(display, deadline)))
            return std::nullopt;
        while (XPending(display) && !stampSeen) {
            XEvent event;
            XNextEvent(display, &event);
            dispatch(event);
        }
    }
    return stampSeen;
}

std::vector<Served> SelectionOwner::Loop::intern(std::vector<Target> targets)
{
    std::vector<QByteArray> unknown;
    for (const Target &target : targets) {
        for (const QByteArray &name : {target.name, target.type}) {
            if (!atoms.count(name) && std::find(unknown.begin(), unknown.end(), name) == unknown.end())
                unknown.push_back(name);
        }
    }
    if (!unknown.empty()) {
        // One round trip for all of them.
        std::vector<char *> names;
        for (QByteArray &name : unknown)
            names.push_back(name.data());
        std::vector<Atom> found(names.size(), None);
        XInternAtoms(display, names.data(), int(names.size()), False, found.data());
        for (size_t i = 0; i < unknown.size(); ++i)
            atoms[unknown[i]] = found[i];
    }
    std::vector<Served> result;
    for (Target &target : targets) {
        const Atom name = atoms[target.name];
        const bool repeated = std::any_of(result.begin(), result.end(),
                                          [name](const Served &served) { return served.name == name; });
        if (name == None || repeated)
            continue;
        result.push_back({name, atoms[target.type], std::move(target.name), std::move(target.bytes)});
    }
    return result;
}

quint64 SelectionOwner::Loop::own(std::vector<Target> targets, std::optional<Window> onlyFrom)
{
    std::vector<Served> next = intern(std::move(targets));
    const auto giveUp = Steady::now() + milliseconds(laterStampWaitMs);
    std::optional<Time> stamp;
    for (;;) {
        stamp = serverTime();
        if (!stamp) {
            qCWarning(lcSelectionOwner)
                << "the X server did not report its time: the clipboard was not taken";
            return 0;
        }
        // Past the wait, the server judges: it takes an equal time, only Qt's programs would not.
        if (!lastChange || isLater(*stamp, *lastChange) || Steady::now() >= giveUp)
            break;
        ::poll(nullptr, 0, 1);
    }
    if (onlyFrom) {
        // Nobody else changes the clipboard between the look and the take.
        XGrabServer(display);
        const Window owner = XGetSelectionOwner(display, clipboard);
        const bool free = owner == None || owner == *onlyFrom || owner == window;
        if (free)
            XSetSelectionOwner(display, clipboard, window, *stamp);
        XUngrabServer(display);
        XFlush(display);
        if (!free) {
            owns->store(false);
            served.clear();
            qCInfo(lcSelectionOwner) << "the clipboard has a newer owner: it was not taken";
            return 0;
        }
    } else {
        XSetSelectionOwner(display, clipboard, window, *stamp);
    }
    if (XGetSelectionOwner(display, clipboard) != window) {
        // A newer copy came first; it stays.
        owns->store(false);
        served.clear();
        qCInfo(lcSelectionOwner) << "the X server kept the clipboard with a newer copy";
        return 0;
    }
    served = std::move(next);
    ownedSince = *stamp;
    noteChange(*stamp);
    owns->store(true);
    return ++ownership;
}

void SelectionOwner::Loop::answer(const XSelectionRequestEvent &request)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Requestors of old name no property: the target's name stands for it.
    const Atom property = request.property != None ? request.property : request.target;
    // The request's time is not held against it: programs stamp reads with the last event they saw,
    // often older than our contents, and what they get is what the clipboard holds now.
    const bool current = owns->load() && request.owner == window && request.selection == clipboard;
    if (current) {
        const bool answered = request.target == multiple
                                  ? request.property != None && answerMany(request.requestor, property)
                                  : answerOne(request.requestor, request.target, property);
        if (answered)
            reply.property = property;
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&reply));
}

bool SelectionOwner::Loop::answerOne(Window requestor, Atom target, Atom property)
{
    if (target == targets) {
        std::vector<Atom> list{targets, timestamp, multiple};
        for (const Served &served : served)
            list.push_back(served.name);
        XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
        return true;
    }
    if (target == timestamp) {
        const long time = long(ownedSince); // Xlib hands 32-bit items as longs
        XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&time), 1);
        return true;
    }
    const auto found = std::find_if(served.begin(), served.end(),
                                    [target](const Served &served) { return served.name == target; });
    if (found == served.end())
        return false;
    const QByteArray &bytes = *found->bytes;
    if (bytes.size() > pieceBytes)
        startTransfer(requestor, property, *found);
    else
        XChangeProperty(display, requestor, property, found->type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()));
    if (onRead)
        onRead(ownership, found->targetName);
    return true;
}

bool SelectionOwner::Loop::answerMany(Window requestor, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, requestor, property, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) != Success ||
        !data)
        return false;
    // Pairs of target and property; 32-bit items come as longs.
    std::vector<Atom> pairs;
    if (format == 32 && count % 2 == 0) {
        const auto *items = reinterpret_cast<const Atom *>(data);
        pairs.assign(items, items + count);
    }
    XFree(data);
    if (pairs.empty())
        return false;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        if (pairs[i + 1] == None || !answerOne(requestor, pairs[i], pairs[i + 1]))
            pairs[i + 1] = None; // the requestor learns which targets failed
    }
    XChangeProperty(display, requestor, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(pairs.data()), int(pairs.size()));
    return true;
}

void SelectionOwner::Loop::startTransfer(Window requestor, Atom property, const Served &target)
{
    // A reader that asks again into the same property starts over.
    const auto earlier = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer &transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
    if (earlier != transfers.end())
        transfers.erase(earlier);
    // Each piece is asked for by deleting the property: its deletions must reach us before the
    // size is announced.
    XSelectInput(display, requestor, PropertyChangeMask);
    const long size = long(target.bytes->size());
    XChangeProperty(display, requestor, property, incr, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&size), 1);
    transfers.push_back({requestor, property, target.type, target.bytes, 0, Steady::now()});
}

void SelectionOwner::Loop::movePiece(Window requestor, Atom property)
{
    const auto transfer = std::find_if(transfers.begin(), transfers.end(), [&](const Transfer &transfer) {
        return transfer.requestor == requestor && transfer.property == property;
    });
    if (transfer == transfers.end())
        return;
    const qsizetype piece = std::min(pieceBytes, transfer->bytes->size() - transfer->sent);
    XChangeProperty(display, requestor, property, transfer->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(transfer->bytes->constData() + transfer->sent),
                    int(piece));
    transfer->sent += piece;
    transfer->lastMove = Steady::now();
    // The empty piece after the last one ends the transfer.
    if (piece == 0)
        endTransfer(transfer);
}

void SelectionOwner::Loop::endTransfer(std::vector<Transfer>::iterator transfer)
{
    const Window requestor = transfer->requestor;
    transfers.erase(transfer);
    const bool more = std::any_of(transfers.begin(), transfers.end(), [requestor](const Transfer &other) {
        return other.requestor == requestor;
    });
    if (!more)
        XSelectInput(display, requestor, NoEventMask);
}

void SelectionOwner::Loop::dropStalledTransfers()
{
    const auto now = Steady::now();
    for (auto transfer = transfers.begin(); transfer != transfers.end();) {
        if (now - transfer->lastMove < milliseconds(transferPatienceMs)) {
            ++transfer;
            continue;
        }
        qCInfo(lcSelectionOwner) << "a clipboard reader stopped taking pieces: its read is given up";
        const auto index = transfer - transfers.begin();
        endTransfer(transfer);
        transfer = transfers.begin() + index;
    }
}
