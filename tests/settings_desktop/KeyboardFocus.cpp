#include "KeyboardFocus.h"

#include <X11/Xlib.h>

bool keyboardFocusIn(unsigned long window)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    // PointerRoot and None name no window; any other focus is the window itself or one of its
    // descendants (a window manager may set it on a child, never above the client).
    bool inside = false;
    const Window root = DefaultRootWindow(display);
    while (focus != None && focus != PointerRoot && focus != root && !inside) {
        if (focus == window) {
            inside = true;
            break;
        }
        Window rootReturn = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, focus, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        focus = parent;
    }
    XCloseDisplay(display);
    return inside;
}
