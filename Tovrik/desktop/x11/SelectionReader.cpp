/*
 * Sends one conversion request per target, each with its own property on a hidden window, then
 * collects the replies as SelectionNotify events until every target is answered or the time is up.
 * Replies are matched to their slot by window and target, so the owner may answer different
 * targets in any order. A read that leaves something unfinished sets m_windowUsed, and the next
 * read then starts by replacing the window.
 */
#include "Tovrik/desktop/x11/SelectionReader.h"

#include "Tovrik/desktop/x11/X11Connection.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <poll.h>

// Last: Xlib's macros (None, True, Bool...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

namespace {

// The property each target's answer is put in, by its place in the request.
QByteArray propertyName(size_t index)
{
    return QByteArray("_TOVRIK_READ_") + QByteArray::number(qulonglong(index));
}

} // namespace

std::unique_ptr<SelectionReader> SelectionReader::open()
{
    auto x = X11Connection::open();
    if (!x)
        return nullptr;
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<SelectionReader>(new SelectionReader(std::move(x)));
}

SelectionReader::SelectionReader(std::unique_ptr<X11Connection> x) : m_x(std::move(x))
{
    makeWindow();
}

SelectionReader::~SelectionReader()
{
    // This runs before m_x is destroyed, so the connection is still open to take the request.
    if (m_window)
        XDestroyWindow(m_x->display(), m_window);
}

void SelectionReader::makeWindow()
{
    Display *display = m_x->display();
    if (m_window)
        XDestroyWindow(display, m_window);
    XSetWindowAttributes attributes{};
    // The window is never mapped: it only receives the replies and holds their properties. An
    // InputOnly window must have depth 0 and border width 0.
    m_window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, 0, InputOnly,
                             CopyFromParent, 0, &attributes);
    m_windowUsed = false;
}

unsigned long SelectionReader::atom(const QByteArray &name)
{
    return XInternAtom(m_x->display(), name.constData(), False);
}

std::vector<std::optional<SelectionReader::Answer>>
SelectionReader::read(const std::vector<QByteArray> &targets, int timeoutMs)
{
    std::vector<std::optional<Answer>> answers(targets.size());
    if (targets.empty())
        return answers;
    if (m_windowUsed)
        makeWindow();
    Display *display = m_x->display();
    const Atom clipboard = atom("CLIPBOARD");
    const Atom incr = atom("INCR");
    std::vector<Atom> asked(targets.size()), properties(targets.size());
    for (size_t i = 0; i < targets.size(); ++i) {
        asked[i] = atom(targets[i]);
        // A property per index keeps answers from overwriting each other: targets 0 and 1 land in
        // _TOVRIK_READ_0 and _TOVRIK_READ_1.
        properties[i] = atom(propertyName(i));
        XConvertSelection(display, clipboard, asked[i], properties[i], m_window, CurrentTime);
    }
    XFlush(display);

    // Takes a target's property whole, and deletes it as the owner expects.
    const auto take = [&](Atom property) -> std::optional<Answer> {
        Atom type = None;
        int bits = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char *data = nullptr;
        // The length counts 32-bit units, hence the division by 4. The server deletes the property
        // only when nothing remains unread; deleting an INCR property tells the owner to start
        // sending the pieces.
        if (XGetWindowProperty(display, m_window, property, 0, maxAnswerBytes / 4, True, AnyPropertyType,
                               &type, &bits, &count, &remaining, &data) != Success)
            return std::nullopt;
        std::optional<Answer> answer;
        if (type != None && type != incr && remaining == 0) {
            answer = Answer{};
            char *typeName = XGetAtomName(display, type);
            answer->type = typeName ? QByteArray(typeName) : QByteArray();
            XFree(typeName);
            // Only atom lists are unpacked; another 32-bit type comes back with its type name
            // alone, bytes and names empty.
            if (bits == 32) {
                // Xlib hands 32-bit items over as longs.
                const auto *items = reinterpret_cast<const long *>(data);
                if (type == XA_ATOM) {
                    for (unsigned long i = 0; i < count; ++i) {
                        char *itemName = XGetAtomName(display, Atom(items[i]));
                        if (itemName)
                            answer->names.append(QByteArray(itemName));
                        XFree(itemName);
                    }
                }
            } else if (data) {
                // The count is in items, not bytes: 10 items of 16 bits make 20 bytes.
                answer->bytes =
                    QByteArray(reinterpret_cast<const char *>(data), qsizetype(count * (bits / 8)));
            }
        }
        if (type == incr || remaining > 0)
            qCDebug(lcX11) << "a clipboard answer in pieces or too large is left to the ordinary read";
        if (data)
            XFree(data);
        return answer;
    };

    size_t waiting = targets.size();
    std::vector<bool> answered(targets.size(), false);
    // One deadline covers all targets: with 200 ms, an answer after 150 leaves 50 for the rest.
    const QDeadlineTimer deadline(timeoutMs);
    while (waiting > 0) {
        // Xlib's queue is emptied before polling, because poll sees only the socket and would
        // sleep on events already read from it.
        while (waiting > 0 && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != SelectionNotify || event.xselection.requestor != m_window)
                continue;
            for (size_t i = 0; i < targets.size(); ++i) {
                // When a target was asked twice, the first reply fills the earlier slot and the
                // second the later one.
                if (answered[i] || event.xselection.target != asked[i])
                    continue;
                answered[i] = true;
                --waiting;
                // A property of None is a refusal: the target counts as answered and its entry
                // stays empty.
                if (event.xselection.property != None)
                    answers[i] = take(properties[i]);
                // A piecewise answer goes on after this read: the next one starts from a new window.
                if (!answers[i] && event.xselection.property != None)
                    m_windowUsed = true;
                break;
            }
        }
        if (waiting == 0)
            break;
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        // The result is not needed: after data, a timeout or a signal, the loop checks the queue
        // and the deadline again.
        pollfd ready{ConnectionNumber(display), POLLIN, 0};
        ::poll(&ready, 1, int(left));
    }
    if (waiting > 0) {
        qCDebug(lcX11) << waiting << "clipboard targets not answered within" << timeoutMs << "ms";
        // Late replies will name the old window, so the requestor check in the next read drops
        // them.
        m_windowUsed = true;
    }
    return answers;
}
