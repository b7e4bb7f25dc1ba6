#include "ManagedWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

ManagedWindows::ManagedWindows() : m_display(XOpenDisplay(nullptr)) {}

ManagedWindows::~ManagedWindows()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned long ManagedWindows::find(qint64 pid, const QString &title)
{
    const QList<unsigned long> clients =
        cardinals(DefaultRootWindow(m_display), "_NET_CLIENT_LIST", XA_WINDOW);
    for (const unsigned long client : clients) {
        const QList<unsigned long> owner = cardinals(client, "_NET_WM_PID", XA_CARDINAL);
        if (!owner.isEmpty() && qint64(owner.first()) == pid &&
            (name(client, "_NET_WM_NAME") == title || name(client, "_NET_WM_ICON_NAME") == title))
            return client;
    }
    return 0;
}

QList<ManagedWindows::Picture> ManagedWindows::icons(unsigned long window)
{
    const QList<unsigned long> data = cardinals(window, "_NET_WM_ICON", XA_CARDINAL);
    QList<Picture> pictures;
    qsizetype at = 0;
    while (at + 2 <= data.size()) {
        Picture picture{data[at], data[at + 1], 0};
        const qsizetype pixels = qsizetype(picture.width * picture.height);
        if (pixels == 0 || at + 2 + pixels > data.size())
            break;
        for (qsizetype i = 0; i < pixels; ++i)
            picture.opaque += (data[at + 2 + i] >> 24) != 0;
        pictures << picture;
        at += 2 + pixels;
    }
    return pictures;
}

QList<unsigned long> ManagedWindows::cardinals(unsigned long window, const char *property, unsigned long type)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *bytes = nullptr;
    QList<unsigned long> values;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, property, False), 0, 1 << 20, False,
                           type, &actual, &format, &count, &after, &bytes) == Success &&
        bytes && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(bytes); // Xlib widens to long
        for (unsigned long i = 0; i < count; ++i)
            values << items[i];
    }
    if (bytes)
        XFree(bytes);
    return values;
}

QString ManagedWindows::name(unsigned long window, const char *property)
{
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *bytes = nullptr;
    QString text;
    if (XGetWindowProperty(m_display, window, XInternAtom(m_display, property, False), 0, 1024, False,
                           XInternAtom(m_display, "UTF8_STRING", False), &actual, &format, &count, &after,
                           &bytes) == Success &&
        bytes)
        text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), int(count));
    if (bytes)
        XFree(bytes);
    return text;
}
