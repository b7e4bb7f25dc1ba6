#include "Tovrik/desktop/x11/X11FrontApplication.h"

#include "Tovrik/desktop/x11/AtspiElement.h"
#include "Tovrik/desktop/x11/WindowIdentity.h"
#include "Tovrik/textaccess/EditKeyStroke.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// One 32-bit item of a window property (a window or a cardinal), or 0.
unsigned long propertyItem(Display *display, Window window, const char *name, Atom type)
{
    const Atom property = XInternAtom(display, name, True);
    if (property == None)
        return 0;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count,
                           &remaining, &data) != Success)
        return 0;
    unsigned long value = 0;
    if (data && actualType == type && format == 32 && count == 1)
        value = reinterpret_cast<unsigned long *>(data)[0]; // Xlib hands 32-bit items as longs
    if (data)
        XFree(data);
    return value;
}

bool hasClass(Display *display, Window window)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return true;
}

} // namespace

X11FrontApplication::X11FrontApplication() : m_x(X11Connection::open()) {}

X11FrontApplication::~X11FrontApplication() = default;

unsigned long X11FrontApplication::activeWindow() const
{
    Display *display = m_x->display();
    const Window root = DefaultRootWindow(display);
    if (const Window active = propertyItem(display, root, "_NET_ACTIVE_WINDOW", XA_WINDOW))
        return active;
    // Without a window manager that names it, the window with the keyboard focus is the active one.
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == root)
        return 0;
    return focus;
}

// The application's own top-level window for `window`: the window itself or the nearest ancestor
// with a class (the keyboard focus is often a child window of it).
unsigned long X11FrontApplication::clientWindow(unsigned long window) const
{
    Display *display = m_x->display();
    const Window root = DefaultRootWindow(display);
    for (Window current = window; current && current != root;) {
        if (hasClass(display, current))
            return current;
        Window parent = None, rootReturn = None;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, current, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        current = parent;
    }
    return 0;
}

std::optional<FrontApp> X11FrontApplication::front() const
{
    // Asked several times in one turn (the gesture, its snapshot, the bind and the chip's anchor
    // each want it), the answer is the one just read: four round trips to the X server each.
    const quint64 turn = AtspiReadTurn::now();
    if (m_known && m_known->first == turn)
        return m_known->second;
    m_known.emplace(turn, read());
    return m_known->second;
}

std::optional<FrontApp> X11FrontApplication::read() const
{
    if (!m_x)
        return std::nullopt;
    Display *display = m_x->display();
    const Window window = clientWindow(activeWindow());
    if (!window)
        return std::nullopt;
    FrontApp app;
    app.pid = qint64(propertyItem(display, window, "_NET_WM_PID", XA_CARDINAL));
    const WindowIdentity identity = windowIdentity(display, window, m_desktopFiles);
    app.identifier = identity.identifier;
    app.isTerminal = (!app.identifier.isEmpty() && m_desktopFiles.isTerminal(app.identifier)) ||
                     EditKeyStroke::isTerminal(app.identifier) ||
                     EditKeyStroke::isTerminal(identity.wmClass) ||
                     EditKeyStroke::isTerminal(identity.instance);
    return app;
}
