/*
 * Reads window properties over a separate X connection that is opened with the object and closed
 * with it. A lookup goes through the root window's client list for a process id and title, and the
 * window id it returns is what the icon reader takes. A failed connection leaves a null display,
 * so ok() has to hold before either is called.
 */
#include "ManagedWindows.h"

#include "tests/support/XProperties.h"

ManagedWindows::ManagedWindows() : m_display(XOpenDisplay(nullptr)) {}

ManagedWindows::~ManagedWindows()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long ManagedWindows::find(qint64 pid, const QString &title)
{
    const QList<unsigned long> clients =
        XProperties::items(m_display, DefaultRootWindow(m_display), "_NET_CLIENT_LIST", XA_WINDOW);
    for (const unsigned long client : clients) {
        const QList<unsigned long> owner = XProperties::items(m_display, client, "_NET_WM_PID", XA_CARDINAL);
        // The title, or the name pagers and task bars use (_NET_WM_ICON_NAME), which stays whole
        // while the title bar leaves the heading to the window's content.
        if (!owner.isEmpty() && qint64(owner.first()) == pid &&
            (XProperties::text(m_display, client, "_NET_WM_NAME") == title ||
             XProperties::text(m_display, client, "_NET_WM_ICON_NAME") == title))
            return client;
    }
    return 0;
}

QList<ManagedWindows::Picture> ManagedWindows::icons(unsigned long window)
{
    const QList<unsigned long> data = XProperties::items(m_display, window, "_NET_WM_ICON", XA_CARDINAL);
    QList<Picture> pictures;
    qsizetype at = 0;
    while (at + 2 <= data.size()) {
        // Pictures lie back to back as width, height, then one ARGB value per pixel: {2, 1, a, b,
        // 1, 1, c} gives a 2 x 1 picture at 0 and a 1 x 1 picture at 4.
        Picture picture{data[at], data[at + 1], 0};
        const qsizetype pixels = qsizetype(picture.width * picture.height);
        // An empty or cut-off picture ends the walk; those already read are kept.
        if (pixels == 0 || at + 2 + pixels > data.size())
            break;
        for (qsizetype i = 0; i < pixels; ++i)
            picture.opaque += (data[at + 2 + i] >> 24) != 0;
        pictures << picture;
        at += 2 + pixels;
    }
    return pictures;
}
