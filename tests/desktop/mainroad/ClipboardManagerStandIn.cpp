/*
 * Acts as an X11 clipboard manager on a thread with its own display connection. It owns
 * CLIPBOARD_MANAGER; a SAVE_TARGETS request makes it wait for the read delay, ask the clipboard's
 * owner for its list of formats, read them one by one, take over CLIPBOARD and only then answer.
 * From then on it serves those formats itself until another client takes the clipboard. The
 * protocol state lives in Loop and belongs to the thread alone, while the saved names and the
 * failure text are shared with callers under a mutex. The constructor waits for the thread's
 * start, and the destructor wakes it through a pipe and joins it.
 */
#include "ClipboardManagerStandIn.h"

#include <future>
#include <map>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// One format as the owner gave it: the property's type, its format (8, 16, 32) and its items as
// Xlib hands them (32-bit items are longs).
struct Format
{
    Atom type = None;
    int bits = 8;
    std::vector<unsigned char> bytes;
    int items = 0;
};

// Reads a whole property and has the server delete it once read. The limit of 1 << 20 counts
// 32-bit units, so 4 MiB; a missing property, a longer one or an INCR transfer gives none.
std::optional<Format> takeProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int bits = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 20, True, AnyPropertyType, &type, &bits, &items,
                           &remaining, &data) != Success)
        return std::nullopt;
    Format format{type, bits, {}, int(items)};
    // Xlib returns 32-bit items as longs: where a long has 8 bytes, three atoms take 24 bytes, not
    // 12.
    const size_t itemSize = bits == 32 ? sizeof(long) : size_t(bits / 8);
    if (data)
        format.bytes.assign(data, data + items * itemSize);
    XFree(data);
    if (type == None || remaining > 0 || type == XInternAtom(display, "INCR", False))
        return std::nullopt; // the fixtures are small: a transfer in pieces is not expected
    return format;
}

} // namespace

struct ClipboardManagerStandIn::Loop
{
    Display *display = nullptr;
    Window window = None;
    Atom clipboard, manager, saveTargets, targets, multiple, timestamp, incoming;

    // The request being answered: who asked, where the answer goes.
    Window requestor = None;
    // Kept from the request until answerSave(), as the event itself is gone by then; a requestor
    // other than None marks a save in progress.
    Atom requestProperty = None;
    // Set only while an accepted save waits out the read delay.
    std::optional<std::chrono::steady_clock::time_point> readAt;
    // Formats still to be read, taken from the back; the last one is the one being asked for.
    std::vector<Atom> toRead;
    std::map<Atom, Format> contents;
    // True while this window owns CLIPBOARD and serves the contents.
    bool holding = false;

    // Tells the requestor that its answer is ready, or refused when the property is None. The data
    // must be in the property before this is sent, since the requestor reads it on receipt.
    void reply(const XSelectionRequestEvent &request, Atom property)
    {
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = request.requestor;
        notify.xselection.selection = request.selection;
        notify.xselection.target = request.target;
        notify.xselection.property = property;
        notify.xselection.time = request.time;
        XSendEvent(display, request.requestor, False, NoEventMask, &notify);
        XFlush(display);
    }

    // The late answer to SAVE_TARGETS, built from the stored requestor. Clearing the requestor
    // afterwards lets the next save be accepted.
    void answerSave(bool saved)
    {
        XEvent notify{};
        notify.xselection.type = SelectionNotify;
        notify.xselection.requestor = requestor;
        notify.xselection.selection = manager;
        notify.xselection.target = saveTargets;
        notify.xselection.property = saved ? requestProperty : None;
        notify.xselection.time = CurrentTime;
        XSendEvent(display, requestor, False, NoEventMask, &notify);
        XFlush(display);
        requestor = None;
    }

    // Sends one request; the answer comes back to run() as a SelectionNotify. An empty list means
    // asking for TARGETS, so after the formats are known the caller must check that some are left,
    // or the reading would start over.
    void readNext()
    {
        XConvertSelection(display, clipboard, toRead.empty() ? targets : toRead.back(), incoming, window,
                          CurrentTime);
        XFlush(display);
    }
};

ClipboardManagerStandIn::ClipboardManagerStandIn(std::chrono::milliseconds readDelay, bool saves)
    : m_readDelay(readDelay), m_saves(saves)
{
    if (::pipe2(m_stop, O_CLOEXEC) != 0)
        return;
    std::promise<void> started;
    std::future<void> ready = started.get_future();
    // The thread uses the promise by reference, so it must stay in scope until the wait below
    // returns. Each way out of run() before its loop has to set it, or the constructor would hang.
    m_thread = std::thread([this, &started] { run(started); });
    ready.wait(); // it holds the selection, or has given up
}

ClipboardManagerStandIn::~ClipboardManagerStandIn()
{
    // The byte wakes the thread out of poll(), which may have no time-out. The pipe is closed only
    // after the join, as the thread still polls it until then.
    if (m_stop[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(m_stop[1], &byte, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int end : m_stop)
        if (end >= 0)
            ::close(end);
}

QStringList ClipboardManagerStandIn::saved() const
{
    std::lock_guard lock(m_mutex);
    return m_saved;
}

QString ClipboardManagerStandIn::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

// Claims the manager selection, reports back through the promise, then handles X events until the
// stop pipe becomes readable. A save passes through the loop in steps, so other requests are still
// answered while it runs.
void ClipboardManagerStandIn::run(std::promise<void> &started)
{
    const auto fail = [this](const QString &why) {
        std::lock_guard lock(m_mutex);
        m_failure = why;
    };
    Loop loop;
    loop.display = XOpenDisplay(nullptr);
    if (!loop.display) {
        fail(QStringLiteral("no X display"));
        started.set_value();
        return;
    }
    Display *display = loop.display;
    loop.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    loop.clipboard = XInternAtom(display, "CLIPBOARD", False);
    loop.manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    loop.saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    loop.targets = XInternAtom(display, "TARGETS", False);
    loop.multiple = XInternAtom(display, "MULTIPLE", False);
    loop.timestamp = XInternAtom(display, "TIMESTAMP", False);
    loop.incoming = XInternAtom(display, "_STAND_IN_INCOMING", False);
    XSetSelectionOwner(display, loop.manager, loop.window, CurrentTime);
    // XSetSelectionOwner returns nothing useful about success, so the owner is read back.
    if (XGetSelectionOwner(display, loop.manager) != loop.window) {
        fail(QStringLiteral("another clipboard manager runs"));
        XCloseDisplay(display);
        started.set_value();
        return;
    }
    // Set before the promise, so that the constructor's caller already sees it.
    m_running = true;
    started.set_value();

    for (;;) {
        int timeoutMs = -1;
        if (loop.readAt) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *loop.readAt - std::chrono::steady_clock::now());
            // Clamped at 0 because a negative time-out makes poll() wait without end. A remainder
            // under 1 ms is cut to 0, and the loop simply comes round again until the time is
            // reached.
            timeoutMs = int(std::max<long long>(0, left.count()));
        }
        // Xlib may already have moved events from the socket into its own queue; poll() would not
        // see those and could sleep on them.
        if (!XPending(display)) {
            pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            ::poll(fds, 2, timeoutMs);
            if (fds[1].revents)
                break;
        }
        if (loop.readAt && std::chrono::steady_clock::now() >= *loop.readAt) {
            loop.readAt.reset();
            // Emptied so that readNext() asks for TARGETS, and so that no format of an earlier
            // save is left in the new one.
            loop.toRead.clear();
            loop.contents.clear();
            loop.readNext(); // TARGETS first
        }
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                const XSelectionRequestEvent &request = event.xselectionrequest;
                // Older clients may leave the property as None; by the X conventions the target's
                // name then serves as the property.
                const Atom property = request.property == None ? request.target : request.property;
                if (request.selection == loop.manager) {
                    // One save at a time, and none while the clipboard is already held here. No
                    // reply is sent in this branch: the requestor waits until answerSave().
                    if (request.target == loop.saveTargets && m_saves && loop.requestor == None &&
                        !loop.holding) {
                        ++m_saveRequests;
                        loop.requestor = request.requestor;
                        loop.requestProperty = property;
                        loop.readAt = std::chrono::steady_clock::now() + m_readDelay;
                    } else {
                        if (request.target == loop.saveTargets)
                            ++m_saveRequests;
                        loop.reply(request, None); // busy, or holding the clipboard already
                    }
                } else if (request.selection == loop.clipboard && loop.holding) {
                    if (request.target == loop.targets) {
                        // Format 32 data has to be passed to Xlib as longs, whatever their size.
                        std::vector<long> offered{long(loop.targets)};
                        for (const auto &[target, format] : loop.contents)
                            offered.push_back(long(target));
                        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                        reinterpret_cast<unsigned char *>(offered.data()),
                                        int(offered.size()));
                        loop.reply(request, property);
                    } else if (const auto found = loop.contents.find(request.target);
                               found != loop.contents.end()) {
                        // Handed out with the type and item size the first owner gave, so the
                        // requestor gets the same data.
                        const Format &format = found->second;
                        XChangeProperty(display, request.requestor, property, format.type, format.bits,
                                        PropModeReplace, format.bytes.data(), format.items);
                        loop.reply(request, property);
                    } else {
                        loop.reply(request, None);
                    }
                } else {
                    loop.reply(request, None);
                }
            } else if (event.type == SelectionClear && event.xselectionclear.selection == loop.clipboard) {
                // Also makes the next SAVE_TARGETS acceptable again, since a held clipboard
                // refuses it.
                loop.holding = false; // a newer copy
                loop.contents.clear();
            } else if (event.type == SelectionNotify && event.xselection.requestor == loop.window &&
                       event.xselection.selection == loop.clipboard && loop.requestor != None) {
                // A property of None is the owner's refusal. The target names which step this
                // answers: the list of formats or one format's data.
                const std::optional<Format> format =
                    event.xselection.property == None
                        ? std::nullopt
                        : takeProperty(display, loop.window, event.xselection.property);
                const bool readingTargets = event.xselection.target == loop.targets;
                if (!format && readingTargets) {
                    fail(QStringLiteral("the clipboard's owner did not say what it holds"));
                    loop.answerSave(false);
                    continue;
                }
                if (!format) {
                    // One conversion is outstanding at a time, so the refused format is the one at
                    // the back.
                    loop.toRead.pop_back(); // a format the owner would not give is left out
                } else if (readingTargets) {
                    const auto *atoms = reinterpret_cast<const long *>(format->bytes.data());
                    for (int i = 0; i < format->items; ++i) {
                        const Atom target = Atom(atoms[i]);
                        // These targets are part of the selection protocol rather than contents.
                        // An offer of TARGETS, TIMESTAMP, UTF8_STRING, text/html leaves the last
                        // two, and text/html is read first.
                        if (target != loop.targets && target != loop.multiple && target != loop.timestamp &&
                            target != loop.saveTargets)
                            loop.toRead.push_back(target);
                    }
                    // Has to be caught here: readNext() with an empty list would ask for TARGETS
                    // again.
                    if (loop.toRead.empty()) {
                        fail(QStringLiteral("the clipboard offered no formats"));
                        loop.answerSave(false);
                        continue;
                    }
                } else {
                    loop.contents[event.xselection.target] = *format;
                    loop.toRead.pop_back();
                }
                if (!loop.toRead.empty()) {
                    loop.readNext();
                    continue;
                }
                // Reached when the owner listed formats but refused each of them; the clipboard is
                // then left with its owner.
                if (loop.contents.empty()) {
                    fail(QStringLiteral("the clipboard's owner gave no format"));
                    loop.answerSave(false);
                    continue;
                }
                // Every format read: the clipboard is the manager's now, then the answer goes out.
                XSetSelectionOwner(display, loop.clipboard, loop.window, CurrentTime);
                // Read back as for the manager selection; if another client owns the clipboard by
                // now, the save is answered as failed.
                loop.holding = XGetSelectionOwner(display, loop.clipboard) == loop.window;
                {
                    // Filled before the answer goes out, so a caller that sees the save finished
                    // finds the names in saved().
                    std::lock_guard lock(m_mutex);
                    m_saved.clear();
                    for (const auto &[target, ignored] : loop.contents) {
                        char *name = XGetAtomName(display, target);
                        m_saved << QString::fromUtf8(name);
                        XFree(name);
                    }
                }
                loop.answerSave(loop.holding);
            }
        }
    }
    m_running = false;
    // Closing the connection destroys the window, and with it the server drops its hold on both
    // selections.
    XCloseDisplay(display);
}
