/*
 * Keeps one dark-or-light flag in step with the desktop and signals when it flips. The constructor
 * asks the portal first and turns to the XSETTINGS manager's window only if that gives no answer,
 * so one source at most is followed for the object's life. Portal signals and X property events
 * both lead to set(), which compares with the flag before it emits. With neither source the flag
 * stays false, meaning light.
 */
#include "Tovrik/desktop/x11/DesktopColorScheme.h"

#include "Tovrik/desktop/x11/X11Connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QtEndian>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

Q_LOGGING_CATEGORY(lcAppearance, "app.tovrik.Tovrik.appearance")

namespace {

const char *const portalService = "org.freedesktop.portal.Desktop";
const char *const portalPath = "/org/freedesktop/portal/desktop";
const char *const portalSettings = "org.freedesktop.portal.Settings";
const char *const appearance = "org.freedesktop.appearance";
const char *const colorScheme = "color-scheme";
// A portal that answers answers at once; one that is not installed fails at once.
constexpr int portalTimeoutMs = 1000;

// Older portals wrap the value of Read in a second variant.
QVariant unwrapped(QVariant value)
{
    // Peels as many layers as there are: a variant holding a variant holding 1 takes two rounds
    // and gives 1. A value that is not wrapped comes back unchanged.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QObject *parent) : QObject(parent)
{
    if (!followPortal())
        followXSettings();
}

DesktopColorScheme::~DesktopColorScheme() = default;

bool DesktopColorScheme::darkFromThemeName(const QString &name)
{
    // Just the ending counts, in either case: "Adwaita-dark" and "Foo_Dark" are dark, "Darkish" is
    // not.
    return name.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("_dark"), Qt::CaseInsensitive);
}

bool DesktopColorScheme::followPortal()
{
    QDBusMessage read =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(portalSettings), QStringLiteral("Read"));
    read.setArguments({QString::fromLatin1(appearance), QString::fromLatin1(colorScheme)});
    // Blocks on purpose: the answer decides whether XSETTINGS is needed, and isDark() is right as
    // soon as the constructor returns. The timeout limits the wait to a second.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(read, QDBus::Block, portalTimeoutMs);
    // An error reply covers a missing portal, a missing setting and a timeout alike; each leads to
    // the XSETTINGS fallback.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    QDBusConnection::sessionBus().connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                          QString::fromLatin1(portalSettings),
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    // Assigned directly rather than through set(), as this is the starting value and not a change.
    // A value that is not a number converts to 0, which counts as no preference and so as light.
    m_dark = darkFromPortal(unwrapped(reply.arguments().first()).toUInt());
    qCInfo(lcAppearance) << "following the desktop portal's colour scheme:" << (m_dark ? "dark" : "light");
    return true;
}

void DesktopColorScheme::portalSettingChanged(const QString &group, const QString &key,
                                              const QDBusVariant &value)
{
    // The signal is sent for other settings as well, so both group and key must match before the
    // value is read as a colour scheme.
    if (group == QLatin1String(appearance) && key == QLatin1String(colorScheme))
        set(darkFromPortal(unwrapped(value.variant()).toUInt()));
}

void DesktopColorScheme::followXSettings()
{
    m_x = X11Connection::open();
    if (!m_x)
        return;
    Display *display = m_x->display();
    // Each screen has its own manager selection, "_XSETTINGS_S0" for screen 0. The window that
    // owns it carries the settings as a property.
    const QByteArray selection = "_XSETTINGS_S" + QByteArray::number(DefaultScreen(display));
    m_owner = XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False));
    if (!m_owner)
        return; // no settings daemon: Qt's own palette stays
    // Property events are asked for before the first read, so there is no gap in which the server
    // would leave a change unannounced.
    XSelectInput(display, m_owner, PropertyChangeMask);
    XFlush(display);
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &DesktopColorScheme::readXEvents);
    readXSettings();
    qCInfo(lcAppearance) << "following the XSETTINGS theme:" << (m_dark ? "dark" : "light");
}

void DesktopColorScheme::readXEvents()
{
    Display *display = m_x->display();
    bool changed = false;
    // Empties Xlib's queue and folds a burst of changes into one read. The property's name is not
    // compared: a change of another property on the manager's window costs just a read that set()
    // then finds unchanged.
    while (XPending(display)) {
        XEvent event;
        XNextEvent(display, &event);
        changed = changed || (event.type == PropertyNotify && event.xproperty.window == m_owner);
    }
    if (changed)
        readXSettings();
}

void DesktopColorScheme::readXSettings()
{
    Display *display = m_x->display();
    const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QByteArray bytes;
    // The length is in 32-bit units, so up to 65536 * 4 = 262144 bytes are read. Format 8 means
    // that count is in bytes. On failure the array stays empty, themeName() finds nothing in it
    // and the flag keeps its value.
    if (XGetWindowProperty(display, m_owner, settings, 0, 1 << 16, False, settings, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8)
        bytes = QByteArray(reinterpret_cast<const char *>(data), int(count));
    // Xlib allocated the buffer and the bytes were copied above, so it is released whether or not
    // its format was accepted.
    if (data)
        XFree(data);
    if (const std::optional<QString> name = themeName(bytes))
        set(darkFromThemeName(*name));
}

std::optional<QString> DesktopColorScheme::themeName(const QByteArray &settings)
{
    // Byte order, 3 bytes of padding, serial, count; then each setting: type, padding, name length,
    // name padded to 4, serial, and its value (an integer, a padded string or four 16-bit parts).
    if (settings.size() < 12)
        return std::nullopt;
    // The manager writes numbers in the byte order it names here, 1 being X's MSBFirst, so
    // multi-byte numbers are read through card(), which also gives none past the end of the data.
    const bool bigEndian = settings.at(0) == 1;
    const auto card = [&](qsizetype at, int size) -> std::optional<quint32> {
        if (at < 0 || at + size > settings.size())
            return std::nullopt;
        const auto *p = reinterpret_cast<const uchar *>(settings.constData() + at);
        if (size == 2)
            return bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
        return bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    };
    // Rounds up to a multiple of 4: 13 gives 16, and 16 stays 16.
    const auto padded = [](quint32 length) { return qsizetype((length + 3) & ~3u); };
    const std::optional<quint32> count = card(8, 4);
    qsizetype at = 12;
    // A count larger than the data holds is harmless to the loop, as the length checks inside end
    // it with none.
    for (quint32 i = 0; count && i < *count; ++i) {
        if (at + 4 > settings.size())
            return std::nullopt;
        const int type = uchar(settings.at(at));
        const std::optional<quint32> nameLength = card(at + 2, 2);
        if (!nameLength || at + 4 + *nameLength > settings.size())
            return std::nullopt;
        const QByteArray name = settings.mid(at + 4, *nameLength);
        // For "Net/ThemeName" (13 bytes) as the first setting, at goes from 12 to 12 + 4 + 16 + 4
        // = 36. The string's length is then at 36 and its text at 40.
        at += 4 + padded(*nameLength) + 4; // the name and the setting's serial
        switch (type) {
        case 0: // an integer
            at += 4;
            break;
        case 1: { // a string
            const std::optional<quint32> length = card(at, 4);
            if (!length || at + 4 + *length > settings.size())
                return std::nullopt;
            if (name == "Net/ThemeName")
                return QString::fromUtf8(settings.mid(at + 4, *length));
            at += 4 + padded(*length);
            break;
        }
        case 2: // a colour
            at += 8;
            break;
        // The size of an unknown type's value is not known, so the start of the next setting
        // cannot be found and the search ends.
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void DesktopColorScheme::set(bool dark)
{
    // Going from one light theme to another is no change here and emits nothing. The flag is
    // stored before the signal, so a slot that calls isDark() sees the new value.
    if (dark == m_dark)
        return;
    m_dark = dark;
    qCInfo(lcAppearance) << "the desktop's colour scheme is now" << (dark ? "dark" : "light");
    emit isDarkChanged(dark);
}
