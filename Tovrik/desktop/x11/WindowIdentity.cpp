/*
 * Reads a window's class hint and its GTK application id, and lets DesktopFiles turn them into one
 * identifier. When that finds nothing, the class and then the instance name stands in.
 */
#include "Tovrik/desktop/x11/WindowIdentity.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// An application id is a D-Bus name: at most 255 bytes.
constexpr long longestApplicationId = 256;

// A UTF8_STRING property of a window, or empty.
QString utf8Property(Display *display, unsigned long window, const char *name)
{
    // True looks the atom up without creating it; None means no client has ever named it, so no
    // window can carry the property.
    const Atom property = XInternAtom(display, name, True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (property == None || utf8 == None)
        return {};
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char *data = nullptr;
    // 256 / 4 asks for 64 units of 32 bits. A 300-byte value leaves 44 bytes in remaining and
    // gives an empty string, not a cut-off id.
    if (XGetWindowProperty(display, window, property, 0, longestApplicationId / 4, False, utf8, &actualType,
                           &format, &count, &remaining, &data) != Success)
        return {};
    QString value;
    if (data && actualType == utf8 && format == 8 && remaining == 0)
        value = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(count));
    if (data)
        XFree(data);
    return value;
}

} // namespace

WindowIdentity windowIdentity(Display *display, unsigned long window, DesktopFiles &files)
{
    WindowIdentity identity;
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint)) {
        // QString makes its own copy, so Xlib's strings can be freed below.
        identity.instance = QString::fromLocal8Bit(hint.res_name);
        identity.wmClass = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    const QString applicationId = utf8Property(display, window, "_GTK_APPLICATION_ID");
    identity.identifier = files.idFor(applicationId, identity.wmClass, identity.instance);
    if (identity.identifier.isEmpty())
        identity.identifier = !identity.wmClass.isEmpty() ? identity.wmClass : identity.instance;
    return identity;
}
