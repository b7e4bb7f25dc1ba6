#include "Tovrik/desktop/x11/X11Compositing.h"

#include "Tovrik/desktop/x11/X11Connection.h"

#include <X11/Xlib.h>

#include <string>

namespace X11Compositing {

bool isRunning()
{
    // One connection for the program's life: asked once per chip, on the main thread.
    static const std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection)
        return true; // no X display to ask: keep the see-through look
    Display *display = connection->display();
    // A compositing manager owns the _NET_WM_CM_Sn selection of the screen it composites.
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.c_str(), False);
    return XGetSelectionOwner(display, selection) != None;
}

} // namespace X11Compositing
