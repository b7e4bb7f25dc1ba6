#include "Tovrik/desktop/x11/X11Compositing.h"

#include "Tovrik/desktop/x11/X11Connection.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <string>

Q_DECLARE_LOGGING_CATEGORY(lcX11)

X11Compositing::X11Compositing(QObject *parent) : Compositing(parent), m_connection(X11Connection::open())
{
    if (!m_connection)
        return; // no X display to ask: keep the see-through look
    Display *display = m_connection->display();
    const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
    m_selection = XInternAtom(display, name.c_str(), False);
    int fixesError = 0;
    if (XFixesQueryExtension(display, &m_fixesEvent, &fixesError)) {
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_selection,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &X11Compositing::readEvents);
    }
    m_running = ask();
    XFlush(display);
    qCInfo(lcX11) << "compositing manager" << (m_running ? "running" : "not running");
}

X11Compositing::~X11Compositing() = default;

bool X11Compositing::ask() const
{
    return XGetSelectionOwner(m_connection->display(), m_selection) != None;
}

void X11Compositing::readEvents()
{
    Display *display = m_connection->display();
    bool changed = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        changed = changed || event.type == m_fixesEvent + XFixesSelectionNotify;
    }
    if (!changed)
        return;
    // The owner is asked again rather than read from the event: a compositor that is replaced
    // sends a loss and a gain, and only the end state matters.
    const bool running = ask();
    // Events that came in with the answer are queued already: the socket will not tell of them.
    if (XPending(display))
        QMetaObject::invokeMethod(this, &X11Compositing::readEvents, Qt::QueuedConnection);
    if (running == m_running)
        return;
    m_running = running;
    qCInfo(lcX11) << "compositing manager" << (running ? "started" : "stopped");
    emit runningChanged(running);
}
