/*
 * Works out whether the desktop wants dark colours, less motion and more contrast, and hands the
 * result to the shared Appearance::current(). Two sources feed it: the settings portal on the
 * session bus, read once with blocking calls and then followed through its SettingChanged signal,
 * and the XSETTINGS values held by m_xsettings. A change in either source ends in publish(), which
 * merges both afresh and passes the result on only when it differs from what is already set. The
 * icon theme name comes from XSETTINGS alone and goes straight to QIcon.
 */
#include "Tovrik/desktop/x11/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIcon>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAppearance, "app.tovrik.Tovrik.appearance")

namespace {

const char *const portalService = "org.freedesktop.portal.Desktop";
const char *const portalPath = "/org/freedesktop/portal/desktop";
const char *const portalSettings = "org.freedesktop.portal.Settings";
const char *const appearance = "org.freedesktop.appearance";
const char *const gnomeInterface = "org.gnome.desktop.interface";
// A portal that answers answers at once; one that is not installed fails at once.
constexpr int portalTimeoutMs = 1000;

// Older portals wrap the value of Read in a second variant.
QVariant unwrapped(QVariant value)
{
    // A loop rather than one step, so both reply shapes end the same: variant(1) and
    // variant(variant(1)) each give 1. A value that is not wrapped passes through unchanged.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Blocks the calling thread until the reply or the time-out. An error reply, a time-out and a
// reply without arguments all give none.
std::optional<QVariant> readPortal(const char *group, const char *key)
{
    QDBusMessage read =
        QDBusMessage::createMethodCall(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                       QString::fromLatin1(portalSettings), QStringLiteral("Read"));
    read.setArguments({QString::fromLatin1(group), QString::fromLatin1(key)});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(read, QDBus::Block, portalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return unwrapped(reply.arguments().first());
}

// Stores a value the portal read or announced under its key; false for a key of no interest.
bool store(DesktopAppearance::Portal &portal, const QString &group, const QString &key, const QVariant &value)
{
    // The result tells portalSettingChanged() whether anything used here changed, so announcements
    // of other settings cause no merge. A value that does not convert to a number is stored as 0,
    // which merged() treats as no wish.
    if (group == QLatin1String(appearance)) {
        if (key == QLatin1String("color-scheme"))
            portal.colorScheme = value.toUInt();
        else if (key == QLatin1String("contrast"))
            portal.contrast = value.toUInt();
        else if (key == QLatin1String("reduced-motion"))
            portal.reducedMotion = value.toUInt();
        else
            return false;
        return true;
    }
    if (group == QLatin1String(gnomeInterface) && key == QLatin1String("enable-animations")) {
        portal.enableAnimations = value.toBool();
        return true;
    }
    return false;
}

const char *onOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

DesktopAppearance::DesktopAppearance(QObject *parent) : QObject(parent)
{
    // The portal comes first only to fill m_portal; publish() reads m_xsettings too, so it must
    // wait until the client exists.
    followPortal();
    m_xsettings = new XSettingsClient(this);
    connect(m_xsettings, &XSettingsClient::changed, this, [this] {
        applyIconTheme();
        publish();
    });
    applyIconTheme();
    publish();
    const Appearance::Desktop desktop = Appearance::current().desktop();
    qCInfo(lcAppearance).nospace() << "following the desktop's appearance ("
                                   << (m_portal ? "portal" : "no portal") << ", "
                                   << (m_xsettings->hasManager() ? "XSETTINGS" : "no XSETTINGS")
                                   << "): " << (desktop.dark ? "dark" : "light") << ", reduce motion "
                                   << onOff(desktop.reduceMotion) << ", increase contrast "
                                   << onOff(desktop.increasedContrast);
}

DesktopAppearance::~DesktopAppearance() = default;

bool DesktopAppearance::darkFromThemeName(const QString &name)
{
    // Only the end of the name counts: "Adwaita-dark" is dark, "Arc-Darker" is not. The inverse
    // high contrast theme is dark without saying so in a suffix, hence the whole-name test.
    return name.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String("_dark"), Qt::CaseInsensitive) ||
           name.compare(QLatin1String("HighContrastInverse"), Qt::CaseInsensitive) == 0;
}

bool DesktopAppearance::highContrastFromThemeName(const QString &name)
{
    // GNOME's HighContrast and HighContrastInverse, and the themes named after them.
    return name.startsWith(QLatin1String("HighContrast"), Qt::CaseInsensitive);
}

Appearance::Desktop DesktopAppearance::merged(const Portal &portal, const XSettings::Values &xsettings)
{
    const QString theme = xsettings.value("Net/ThemeName").toString();
    // GTK's own name for the switch, and the name some managers publish it under.
    const QVariant animations =
        xsettings.value("Gtk/EnableAnimations", xsettings.value("Net/EnableAnimations"));
    Appearance::Desktop desktop;
    // The portal's explicit choice beats the theme name: 2 with "Adwaita-dark" gives light. With 0
    // or another value the name decides, so the same theme gives dark.
    if (portal.colorScheme == 1u || portal.colorScheme == 2u)
        desktop.dark = portal.colorScheme == 1u;
    else
        desktop.dark = darkFromThemeName(theme);
    // A switch asked for anywhere counts: a portal whose back end cannot see the desktop's own
    // settings answers with GNOME's defaults, never with the user's wish.
    desktop.increasedContrast = portal.contrast == 1u || highContrastFromThemeName(theme);
    // The isValid() test matters: a missing key gives an invalid QVariant, whose toInt() is 0 and
    // would otherwise read as animations switched off.
    desktop.reduceMotion = portal.reducedMotion == 1u || portal.enableAnimations == false ||
                           (animations.isValid() && animations.toInt() == 0);
    return desktop;
}

bool DesktopAppearance::followPortal()
{
    // This first read doubles as the test for a portal. When it fails, m_portal stays empty,
    // nothing is subscribed, and the other three reads are not waited for.
    const std::optional<QVariant> scheme = readPortal(appearance, "color-scheme");
    if (!scheme)
        return false;
    Portal portal;
    store(portal, QString::fromLatin1(appearance), QStringLiteral("color-scheme"), *scheme);
    const std::pair<const char *, const char *> others[] = {
        {appearance, "contrast"}, {appearance, "reduced-motion"}, {gnomeInterface, "enable-animations"}};
    // A failed read here leaves that field at its default and the portal still counts as present.
    for (const auto &[group, key] : others)
        if (const std::optional<QVariant> value = readPortal(group, key))
            store(portal, QString::fromLatin1(group), QString::fromLatin1(key), *value);
    m_portal = portal;
    // The slot is looked up by this string at run time, so its name and argument types must stay
    // in step with portalSettingChanged(); a mismatch still compiles but delivers nothing.
    QDBusConnection::sessionBus().connect(QString::fromLatin1(portalService), QString::fromLatin1(portalPath),
                                          QString::fromLatin1(portalSettings),
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    return true;
}

void DesktopAppearance::portalSettingChanged(const QString &group, const QString &key,
                                             const QDBusVariant &value)
{
    if (m_portal && store(*m_portal, group, key, unwrapped(value.variant())))
        publish();
}

void DesktopAppearance::publish()
{
    const Appearance::Desktop desktop = merged(m_portal.value_or(Portal{}), m_xsettings->values());
    // XSETTINGS reports changes that do not matter here as well, such as a new icon theme; those
    // stop at this comparison, without a log line or a call to setDesktop().
    if (desktop == Appearance::current().desktop())
        return;
    qCInfo(lcAppearance).nospace() << "the desktop's appearance is now " << (desktop.dark ? "dark" : "light")
                                   << ", reduce motion " << onOff(desktop.reduceMotion)
                                   << ", increase contrast " << onOff(desktop.increasedContrast);
    Appearance::current().setDesktop(desktop);
}

void DesktopAppearance::applyIconTheme()
{
    // Without it Qt looks only in its own default theme and finds few of the apps' icons.
    const QString name = m_xsettings->values().value("Net/IconThemeName").toString();
    // Without a published name, the theme Qt already uses is kept.
    if (name.isEmpty() || name == QIcon::themeName())
        return;
    qCInfo(lcAppearance) << "icon theme:" << name;
    QIcon::setThemeName(name);
}
