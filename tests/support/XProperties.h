#pragma once
// A window's X properties as a window manager or a panel reads them, for the tests that look at
// windows from outside. Include it after Qt's headers: Xlib's macros (None, Bool, Status) would
// reach them otherwise.
#include <QList>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace XProperties {

// The items of a 32-bit property (CARDINAL, WINDOW, ATOM), each as Xlib hands it (widened to a
// long); empty when the window has no such property of that type.
inline QList<unsigned long> items(Display *display, Window window, const char *name, Atom type)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QList<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False, type,
                           &actual, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            values.append(items[i]);
    }
    if (data)
        XFree(data);
    return values;
}

// The text of a UTF8_STRING property (_NET_WM_NAME); empty when the window has none.
inline QString text(Display *display, Window window, const char *name)
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString value;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False,
                           XInternAtom(display, "UTF8_STRING", False), &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        value = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    return value;
}

} // namespace XProperties
