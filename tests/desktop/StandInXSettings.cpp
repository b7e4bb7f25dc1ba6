/*
 * Assembles an XSETTINGS property byte by byte and serves it from a tiny window that owns the
 * screen's selection. Settings are added one at a time, each through the shared header step, and
 * the finished block goes to the constructor or to publish(). The byte order chosen at the start
 * holds for every number in a block. The X connection opened by the constructor is kept until the
 * destructor closes it.
 */
#include "StandInXSettings.h"

#include <QtEndian>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

XSettingsBlob &XSettingsBlob::integer(const QByteArray &name, quint32 value)
{
    header(0, name);
    m_settings += encode(value);
    return *this;
}

XSettingsBlob &XSettingsBlob::string(const QByteArray &name, const QByteArray &value)
{
    header(1, name);
    m_settings += encode(quint32(value.size()));
    padded(value);
    return *this;
}

XSettingsBlob &XSettingsBlob::colour(const QByteArray &name)
{
    header(2, name);
    m_settings += QByteArray(8, '\x40');
    return *this;
}

QByteArray XSettingsBlob::bytes() const
{
    // The count is known only once every setting is in, so the leading part is put together here
    // and not as settings arrive.
    QByteArray out(4, '\0');
    out[0] = char(m_big ? 1 : 0);
    out += encode(7) + encode(m_count) + m_settings;
    return out;
}

QByteArray XSettingsBlob::encode(quint32 value) const
{
    QByteArray bytes(4, '\0');
    if (m_big)
        qToBigEndian(value, bytes.data());
    else
        qToLittleEndian(value, bytes.data());
    return bytes;
}

void XSettingsBlob::padded(const QByteArray &text)
{
    m_settings += text;
    // A five-byte text gets (4 - 1) % 4 = 3 zero bytes; for eight bytes the outer % 4 turns 4 into
    // 0. The length written earlier leaves the padding out.
    m_settings += QByteArray((4 - text.size() % 4) % 4, '\0');
}

void XSettingsBlob::header(char type, const QByteArray &name)
{
    ++m_count;
    QByteArray length(2, '\0');
    if (m_big)
        qToBigEndian(quint16(name.size()), length.data());
    else
        qToLittleEndian(quint16(name.size()), length.data());
    m_settings += QByteArray(1, type) + QByteArray(1, '\0') + length;
    padded(name);
    m_settings += encode(3); // the setting's serial
}

StandInXSettings::StandInXSettings(const QByteArray &settings) : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    const Window root = DefaultRootWindow(m_display);
    m_window = XCreateSimpleWindow(m_display, root, -10, -10, 1, 1, 0, 0, 0);
    // Published before the selection is taken, so a client that finds the owner finds the settings
    // too.
    publish(settings);
    const QByteArray name = "_XSETTINGS_S" + QByteArray::number(DefaultScreen(m_display));
    const Atom selection = XInternAtom(m_display, name.constData(), False);
    XSetSelectionOwner(m_display, selection, m_window, CurrentTime);
    // XSetSelectionOwner does not tell whether it worked, so the owner is asked for. On failure
    // the zero m_window makes ok() false and publish() do nothing.
    if (XGetSelectionOwner(m_display, selection) != m_window) {
        XDestroyWindow(m_display, m_window);
        m_window = 0;
        return;
    }
    // Clients waiting for a manager hear of it on the root window.
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(m_display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(m_window);
    XSendEvent(m_display, root, False, StructureNotifyMask, &manager);
    XSync(m_display, False);
}

StandInXSettings::~StandInXSettings()
{
    if (!m_display)
        return;
    if (m_window)
        XDestroyWindow(m_display, m_window);
    XCloseDisplay(m_display);
}

void StandInXSettings::publish(const QByteArray &settings)
{
    if (!m_window)
        return;
    const Atom property = XInternAtom(m_display, "_XSETTINGS_SETTINGS", False);
    XChangeProperty(m_display, m_window, property, property, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(settings.constData()), int(settings.size()));
    XSync(m_display, False);
}
