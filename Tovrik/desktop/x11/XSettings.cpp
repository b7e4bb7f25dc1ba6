/*
 * Decodes the settings block of the desktop's settings manager and keeps the latest copy. The
 * client finds the window that owns the screen's selection, reads the block from it and listens
 * for two things: a change of owner and a change of the property. Either one leads back to read(),
 * which replaces the stored values and signals only if they differ. A block that fails to decode
 * leaves the previous values in place.
 */
#include "Tovrik/desktop/x11/XSettings.h"

#include "Tovrik/desktop/x11/X11Connection.h"

#include <QColor>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QtEndian>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

Q_DECLARE_LOGGING_CATEGORY(lcAppearance)

std::optional<XSettings::Values> XSettings::parse(const QByteArray &property)
{
    // Byte order, 3 bytes of padding, serial, count; then each setting: type, padding, name length,
    // name padded to 4, serial, and its value (an integer, a padded string or four 16-bit parts).
    if (property.size() < 12)
        return std::nullopt;
    // A first byte of 1 means most significant byte first; other values are read as little-endian.
    const bool bigEndian = property.at(0) == 1;
    // Reads a 2-byte number, or a 4-byte one for other sizes, and gives nothing when it would run
    // past the end.
    const auto card = [&](qsizetype at, int size) -> std::optional<quint32> {
        if (at < 0 || at + size > property.size())
            return std::nullopt;
        const auto *p = reinterpret_cast<const uchar *>(property.constData() + at);
        if (size == 2)
            return bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    };
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
    const auto padded = [](quint32 length) { return qsizetype((length + 3) & ~3u); };
    const std::optional<quint32> count = card(8, 4);
    if (!count)
        return std::nullopt;
    Values values;
    qsizetype at = 12;
    for (quint32 i = 0; i < *count; ++i) {
        // The count comes from the block itself; one larger than the data ends here instead of
        // reading on.
        if (at + 4 > property.size())
            return std::nullopt;
        const int type = uchar(property.at(at));
        const std::optional<quint32> nameLength = card(at + 2, 2);
        if (!nameLength || at + 4 + *nameLength > property.size())
            return std::nullopt;
        const QByteArray name = property.mid(at + 4, *nameLength);
        // For the 13-byte name Net/ThemeName this moves on by 4 + 16 + 4 = 24 bytes, to the start
        // of the value.
        at += 4 + padded(*nameLength) + 4; // the name and the setting's serial
        switch (type) {
        case 0: { // an integer
            const std::optional<quint32> value = card(at, 4);
            if (!value)
                return std::nullopt;
            // Integers are signed: the bits 0xFFFFFFFF become -1.
            values.insert(name, int(qint32(*value)));
            at += 4;
            break;
        }
        case 1: { // a string
            const std::optional<quint32> length = card(at, 4);
            if (!length || at + 4 + *length > property.size())
                return std::nullopt;
            values.insert(name, QString::fromUtf8(property.mid(at + 4, *length)));
            at += 4 + padded(*length);
            break;
        }
        case 2: { // a colour: red, blue, green, alpha
            const auto red = card(at, 2), blue = card(at + 2, 2), green = card(at + 4, 2),
                       alpha = card(at + 6, 2);
            if (!red || !blue || !green || !alpha)
                return std::nullopt;
            // The block stores blue before green, while QColor takes green first, hence the
            // changed order.
            values.insert(
                name, QColor::fromRgba64(quint16(*red), quint16(*green), quint16(*blue), quint16(*alpha)));
            at += 8;
            break;
        }
        default:
            // The size of an unknown type is unknown too, so the next setting cannot be found and
            // the whole block is given up.
            return std::nullopt;
        }
    }
    return values;
}

XSettingsClient::XSettingsClient(QObject *parent) : QObject(parent), m_x(X11Connection::open())
{
    if (!m_x)
        return;
    Display *display = m_x->display();
    // Each screen has its own selection; screen 0 uses _XSETTINGS_S0.
    const QByteArray selection = "_XSETTINGS_S" + QByteArray::number(DefaultScreen(display));
    m_selection = XInternAtom(display, selection.constData(), False);
    m_property = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    int fixesError = 0;
    if (XFixesQueryExtension(display, &m_fixesEvent, &fixesError))
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), m_selection,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &XSettingsClient::readEvents);
    // Nobody can have connected to the signals yet, so a user of a new client reads values() and
    // hasManager() once before relying on them.
    findOwner();
}

XSettingsClient::~XSettingsClient() = default;

void XSettingsClient::findOwner()
{
    Display *display = m_x->display();
    // The grab keeps the owner from going between the question and the selection of its events.
    XGrabServer(display);
    const Window owner = XGetSelectionOwner(display, m_selection);
    if (owner)
        XSelectInput(display, owner, PropertyChangeMask);
    XUngrabServer(display);
    XFlush(display);
    // An unchanged owner needs no new read here, as changes to its property are reported
    // separately.
    if (owner == m_owner)
        return;
    m_owner = owner;
    qCInfo(lcAppearance) << (owner ? "following the XSETTINGS manager" : "no XSETTINGS manager runs")
                         << Qt::hex << owner;
    // Sent before read(): listeners see the new hasManager() but still the old values(), and
    // changed() follows if the settings differ.
    emit managerChanged();
    if (owner)
        read();
}

void XSettingsClient::read()
{
    Display *display = m_x->display();
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray bytes;
    // The length counts 4-byte units, so up to 262144 bytes are fetched.
    if (XGetWindowProperty(display, m_owner, m_property, 0, 1 << 16, False, m_property, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 8)
        bytes = QByteArray(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    // A failed request leaves the bytes empty, which parse() refuses as shorter than the 12-byte
    // header.
    std::optional<XSettings::Values> values = XSettings::parse(bytes);
    if (!values || *values == m_values)
        return;
    m_values = std::move(*values);
    emit changed();
}

void XSettingsClient::readEvents()
{
    Display *display = m_x->display();
    bool owner = false, settings = false;
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        owner = owner || (m_fixesEvent && event.type == m_fixesEvent + XFixesSelectionNotify);
        // Comparing the window drops late notices from a former owner.
        settings = settings || (event.type == PropertyNotify && event.xproperty.window == m_owner &&
                                event.xproperty.atom == m_property);
    }
    // The owner is asked again rather than read from the event: a daemon that is replaced sends a
    // loss and a gain, and only the end state matters.
    if (owner)
        findOwner();
    // Runs after findOwner(), so it reads from the current owner. If that call has just read the
    // same block, this one finds equal values and emits nothing.
    if (settings && m_owner)
        read();
    // Events that came in with the answers are queued already: the socket will not tell of them.
    if (XPending(display))
        QMetaObject::invokeMethod(this, &XSettingsClient::readEvents, Qt::QueuedConnection);
}
