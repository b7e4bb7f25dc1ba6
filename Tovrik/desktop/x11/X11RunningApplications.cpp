/*
 * Lists the managed windows of other programs and signals when that list is rewritten. The
 * constructor asks for property changes on the root window and watches the connection's socket;
 * readEvents() drains what arrives and emits one signal for the lot. The signal carries no data,
 * so a listener calls windows(), which queries the server afresh each time. Without a connection
 * the list is empty and no signal comes.
 */
#include "Tovrik/desktop/x11/X11RunningApplications.h"

#include "Tovrik/desktop/x11/WindowIdentity.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window list longer than this is not a desktop's.
constexpr long longestClientList = 4096;

// Reads at most `most` 32-bit items and ignores what lies beyond. A missing property, a failed
// request and an unexpected type or format all give an empty list, so callers cannot tell them
// apart.
QList<unsigned long> longItems(Display *display, Window window, Atom property, Atom type, long most)
{
    QList<unsigned long> items;
    if (property == None)
        return items;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, most, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success)
        return items;
    if (data && actualType == type && format == 32) {
        const auto *values = reinterpret_cast<unsigned long *>(data); // Xlib hands 32-bit items as longs
        for (unsigned long i = 0; i < count; ++i)
            items << values[i];
    }
    if (data)
        XFree(data);
    return items;
}

// Errors for windows that close while we read them are expected; they must not end the program.
int ignoreErrors(Display *, XErrorEvent *)
{
    return 0;
}

} // namespace

X11RunningApplications::X11RunningApplications(QObject *parent)
    : RunningApplications(parent), m_x(X11Connection::open())
{
    if (!m_x)
        return;
    Display *display = m_x->display();
    // False creates the atom if nobody has yet, so the comparison in readEvents() also works for a
    // window manager that starts later.
    m_clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    // Nothing else here sends the buffered request, and without it the server would report no
    // changes and the socket would stay silent.
    XFlush(display);
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11RunningApplications::readEvents);
}

X11RunningApplications::~X11RunningApplications() = default;

void X11RunningApplications::readEvents()
{
    Display *display = m_x->display();
    bool listChanged = false;
    // The queue has to be emptied: the notifier reports new bytes on the socket, not events Xlib
    // has already read into memory.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == m_clientList)
            listChanged = true;
    }
    if (listChanged)
        emit changed();
}

QList<RunningWindow> X11RunningApplications::windows() const
{
    QList<RunningWindow> result;
    if (!m_x)
        return result;
    Display *display = m_x->display();
    // The handler applies to the whole process, so it is swapped in just for this query and the
    // earlier one put back at the end.
    const auto previous = XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    // True looks the atom up without creating it. None means no program has used the name, and
    // longItems() then returns an empty list.
    const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", True);
    const Atom normal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", True);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    const qint64 ownPid = QCoreApplication::applicationPid();
    for (const unsigned long window : longItems(display, root, m_clientList, XA_WINDOW, longestClientList)) {
        // A window that lists only the dialog type is skipped; one that lists both dialog and
        // normal is kept.
        const QList<unsigned long> types = longItems(display, window, windowType, XA_ATOM, 16);
        // An unset type counts as normal for a managed top-level window.
        if (!types.isEmpty() && (normal == None || !types.contains(normal)))
            continue;
        RunningWindow running;
        const QList<unsigned long> pid = longItems(display, window, pidAtom, XA_CARDINAL, 1);
        // A window that does not state its process gets 0, which cannot match this program's own
        // pid, so it stays in the list.
        running.pid = pid.isEmpty() ? 0 : qint64(pid.first());
        if (running.pid == ownPid)
            continue;
        const WindowIdentity identity = windowIdentity(display, window, m_desktopFiles);
        running.className = !identity.wmClass.isEmpty() ? identity.wmClass : identity.instance;
        running.identifier = identity.identifier;
        // There is one entry per window, so a program with three windows appears three times.
        result << running;
    }
    // Errors arrive asynchronously. Waiting for the server here brings the late ones in while
    // ignoreErrors is still installed.
    XSync(display, False);
    XSetErrorHandler(previous);
    return result;
}
