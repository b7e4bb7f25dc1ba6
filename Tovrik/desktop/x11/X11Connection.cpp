#include "Tovrik/desktop/x11/X11Connection.h"

#include "Tovrik/desktop/x11/DisplayLoss.h"

#include <QLoggingCategory>

#include <X11/Xlib.h>

Q_LOGGING_CATEGORY(lcX11, "app.tovrik.Tovrik.x11")

namespace {

// Windows come and go between our queries (BadWindow on a window that just closed is routine);
// Xlib's default handler would end the program for it. Errors are logged and the query fails.
int logError(Display *display, XErrorEvent *error)
{
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    qCDebug(lcX11) << "X error" << text << "request" << int(error->request_code) << "resource"
                   << error->resourceid;
    return 0;
}

} // namespace

std::unique_ptr<X11Connection> X11Connection::open()
{
    static const bool handlerInstalled = [] {
        XSetErrorHandler(logError);
        return true;
    }();
    Q_UNUSED(handlerInstalled);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        qCWarning(lcX11) << "cannot open the X display" << qgetenv("DISPLAY");
        return nullptr;
    }
    // The X server going away (a logout) ends the program in one place, never from here.
    DisplayLoss::watch(display);
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::~X11Connection()
{
    XCloseDisplay(m_display);
    DisplayLoss::forget(m_display);
}

bool X11Connection::isLost() const
{
    return DisplayLoss::isLost(m_display);
}
