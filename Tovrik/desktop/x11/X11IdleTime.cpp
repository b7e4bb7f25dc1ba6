/*
 * Asks the X server how long it has gone without input, over one connection opened in the
 * constructor; the availability found there decides whether later queries are made at all.
 */
#include "Tovrik/desktop/x11/X11IdleTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

X11IdleTime::X11IdleTime() : m_x(X11Connection::open())
{
    int eventBase = 0, errorBase = 0;
    m_available = m_x && XScreenSaverQueryExtension(m_x->display(), &eventBase, &errorBase);
}

X11IdleTime::~X11IdleTime() = default;

std::optional<double> X11IdleTime::secondsSinceInput() const
{
    if (!m_available)
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    // The server counts in milliseconds, so 2500 becomes 2.5; a failed query leaves the result
    // empty.
    if (XScreenSaverQueryInfo(m_x->display(), DefaultRootWindow(m_x->display()), info))
        seconds = double(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}
