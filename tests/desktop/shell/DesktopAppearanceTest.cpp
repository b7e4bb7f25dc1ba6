// The desktop's appearance followed while the program runs: the XDG desktop portal's settings,
// served by a stand-in portal (python3-dbusmock) on the test session's own bus, and an XSETTINGS
// manager of the test's own on the test's display, each switched while the program listens; the
// result read where the user meets it (the palette, the motion and contrast switches, Qt's icon
// theme, the tray glyph as the panel reads it, the settings window's pixels).
#include "ManagedWindows.h"
#include "Panel.h"

#include "Tovrik/desktop/Appearance.h"
#include "Tovrik/desktop/x11/DesktopAppearance.h"
#include "Tovrik/shell/DesktopPalette.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/StandInXSettings.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QIcon>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");

// A portal with only the Settings interface's Read and SettingChanged, and a Set of the test's own
// that changes a value and says so as the real portal does. A key never set is unknown to it.
class StandInPortal
{
public:
    StandInPortal()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                         portalService, portalPath, portalSettings});
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        // Each step needs the one before it, and the chain stops at the first failure. Read raises
        // NotFound for a key that was never set, which is how a test lets the portal state nothing
        // about a setting. Set takes group, key and value in the very signature of SettingChanged,
        // so it passes its arguments on to the signal unchanged.
        m_ok = m_process.waitForStarted() &&
               waitUntil([&] { return bus->isServiceRegistered(portalService).value(); }, 30000) &&
               addMethod(QStringLiteral("Read"), QStringLiteral("ss"), QStringLiteral("v"),
                         QStringLiteral("values = getattr(self, 'values', {})\n"
                                        "if (args[0], args[1]) not in values:\n"
                                        "    raise dbus.exceptions.DBusException('no such setting', "
                                        "name='org.freedesktop.portal.Error.NotFound')\n"
                                        "ret = values[(args[0], args[1])]")) &&
               addMethod(QStringLiteral("Set"), QStringLiteral("ssv"), QString(),
                         QStringLiteral("self.values = getattr(self, 'values', {})\n"
                                        "self.values[(args[0], args[1])] = args[2]\n"
                                        "self.EmitSignal('%1', 'SettingChanged', 'ssv', args)")
                             .arg(portalSettings));
    }
    ~StandInPortal()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    bool ok() const { return m_ok; }
    bool set(const QString &group, const QString &key, const QVariant &value)
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, QStringLiteral("Set"));
        // The wrapper sends the value as a D-Bus variant, as the signature ssv asks; a bare uint
        // would go out as u and not match. The type inside is kept, so 1u arrives as an unsigned
        // integer and false as a boolean.
        call.setArguments({group, key, QVariant::fromValue(QDBusVariant(value))});
        // A reply means that the value is stored and the signal emitted, not that a follower has
        // acted on it, so callers wait for the effect separately.
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    bool addMethod(const QString &name, const QString &in, const QString &out, const QString &code)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("AddMethod"));
        // The method lands on the Settings interface, although AddMethod itself is called on the
        // mock's own interface. Its Python text runs at each call, with the arguments in args and
        // the result in ret.
        call.setArguments({portalSettings, name, in, out, code});
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

    QProcess m_process;
    bool m_ok = false;
};

// Words for the failure message: {true, true, false} reads "dark, reduce motion".
std::string describe(const Appearance::Desktop &d)
{
    return std::string(d.dark ? "dark" : "light") + (d.reduceMotion ? ", reduce motion" : "") +
           (d.increasedContrast ? ", increase contrast" : "");
}

// The program's side as the windows, the chip and the drawings read it: the switches, the
// application palette and Qt's icon theme.
::testing::AssertionResult follows(const Appearance::Desktop &expected, const QString &iconTheme = {})
{
    // All parts have to hold at the same moment, as the switches, the palette and the icon theme
    // may change one after another.
    const auto holds = [&] {
        const QPalette palette = QApplication::palette();
        // The palette is measured, not compared with fixed colours: a window colour in the lower
        // half of lightness counts as dark.
        const bool darkPalette = palette.color(QPalette::Window).lightnessF() < 0.5;
        // Under increased contrast the lines the styles draw are in the text's own colour.
        const bool inkLines = palette.color(QPalette::Dark) == (expected.dark ? Qt::white : Qt::black);
        // The line colour is compared in both directions, so pure black or white lines without
        // increased contrast fail as well. An empty icon theme leaves that part unchecked.
        return Appearance::current().desktop() == expected && darkPalette == expected.dark &&
               inkLines == expected.increasedContrast &&
               (iconTheme.isEmpty() || QIcon::themeName() == iconTheme);
    };
    // Succeeds at the first moment that matches, so a call proves something only when the expected
    // state differs from the one before it.
    if (waitUntil(holds, 20000))
        return ::testing::AssertionSuccess();
    // The state is read anew after the time has run out, so the message shows where the follower
    // ended up.
    return ::testing::AssertionFailure()
           << "the program follows " << describe(Appearance::current().desktop()) << " with icon theme "
           << QIcon::themeName().toStdString() << ", not " << describe(expected);
}

TEST(XSettings, SettingsAreReadPastEachKindInEitherByteOrder)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        // The three kinds of setting have different sizes, and the last value is found only if
        // each before it was stepped over correctly.
        const QByteArray full = XSettingsBlob(big)
                                    .integer("Gtk/EnableAnimations", 0)
                                    .colour("Gtk/Color")
                                    .string("Gtk/FontName", "Cantarell 11")
                                    .string("Net/ThemeName", "Adwaita-dark")
                                    .bytes();
        const std::optional<XSettings::Values> values = XSettings::parse(full);
        // The lines below read through the optional, so an unreadable block has to end the test
        // here.
        ASSERT_TRUE(values);
        EXPECT_EQ(values->value("Net/ThemeName").toString(), QStringLiteral("Adwaita-dark"));
        EXPECT_EQ(values->value("Gtk/EnableAnimations"), QVariant(0));
        EXPECT_EQ(values->value("Gtk/FontName").toString(), QStringLiteral("Cantarell 11"));
        // The last 12 bytes are the text "Adwaita-dark" without filler, so the cut removes "ark".
        // The whole block is refused, including the settings before the cut that could still be
        // read.
        EXPECT_EQ(XSettings::parse(full.left(full.size() - 3)), std::nullopt) << "cut short";
    }
    EXPECT_EQ(XSettings::parse(QByteArray()), std::nullopt);
    EXPECT_TRUE(DesktopAppearance::darkFromThemeName(QStringLiteral("Adwaita-dark")));
    EXPECT_TRUE(DesktopAppearance::darkFromThemeName(QStringLiteral("Greybird-dark")));
    // Dark without the "-dark" ending that the names above share.
    EXPECT_TRUE(DesktopAppearance::darkFromThemeName(QStringLiteral("HighContrastInverse")));
    EXPECT_FALSE(DesktopAppearance::darkFromThemeName(QStringLiteral("Adwaita")));
    // Holds the word "Dark", but not as an ending, and so is no dark theme.
    EXPECT_FALSE(DesktopAppearance::darkFromThemeName(QStringLiteral("Darkroom")));
    EXPECT_TRUE(DesktopAppearance::highContrastFromThemeName(QStringLiteral("HighContrast")));
    EXPECT_FALSE(DesktopAppearance::highContrastFromThemeName(QStringLiteral("Adwaita")));
}

// One switch of the session's settings daemon: new settings from the running manager, or a
// manager that takes over (a restarted daemon, `xsettingsd --replace`) with its own.
struct XSettingsStep
{
    const char *name;
    // publish keeps the manager and its window. replace brings the new manager up before the old
    // one goes. restart leaves a time with no manager at all, which the follower has to outlast.
    enum class By { publish, replace, restart } by;
    // The complete settings after the step, not just the one that changed.
    QByteArray settings;
    Appearance::Desktop expected;
    // Empty when the step does not check the icon theme.
    QString iconTheme;
};

// The theme name decides both darkness and contrast, and animations of 0 ask for reduced motion.
// The double click time comes first as a setting the follower has to pass over.
QByteArray xsettings(const QByteArray &theme, int animations, const QByteArray &icons = "Adwaita")
{
    return XSettingsBlob()
        .integer("Net/DoubleClickTime", 400)
        .string("Net/ThemeName", theme)
        .integer("Gtk/EnableAnimations", quint32(animations))
        .string("Net/IconThemeName", icons)
        .bytes();
}

TEST(DesktopAppearance, FollowsEachXSettingsChangeAndEachNewManager)
{
    auto manager = std::make_unique<StandInXSettings>(xsettings("Adwaita", 1));
    ASSERT_TRUE(manager->ok());
    // Made after the manager, so the first state comes from settings that already stand and the
    // later ones from changes.
    DesktopAppearance follower;
    DesktopPalette::follow();
    // The starting point: light, with motion and ordinary contrast. Without it the first step
    // could pass or fail for reasons of its own.
    ASSERT_TRUE(follows({}, QStringLiteral("Adwaita")));

    using By = XSettingsStep::By;
    // Each step differs from the one before it in a switch or in the icon theme, so follows()
    // cannot pass on what the last step left. In "icon theme" the three switches stay the same and
    // only the icon name tells the change.
    const XSettingsStep steps[] = {
        {"dark theme", By::publish, xsettings("Adwaita-dark", 1), {true, false, false}, {}},
        {"animations off", By::publish, xsettings("Adwaita-dark", 0), {true, true, false}, {}},
        {"icon theme", By::publish, xsettings("Adwaita-dark", 0, "hicolor"), {true, true, false}, "hicolor"},
        {"high contrast", By::publish, xsettings("HighContrast", 1), {false, false, true}, {}},
        {"a manager that replaces it",
         By::replace,
         xsettings("Adwaita-dark", 0, "Adwaita"),
         {true, true, false},
         "Adwaita"},
        {"a manager restarted",
         By::restart,
         xsettings("Adwaita", 1, "hicolor"),
         {false, false, false},
         "hicolor"},
        {"the restarted manager's change",
         By::publish,
         xsettings("Greybird-dark", 1, "hicolor"),
         {true, false, false},
         {}},
    };
    for (const XSettingsStep &step : steps) {
        SCOPED_TRACE(step.name);
        switch (step.by) {
        case By::publish:
            manager->publish(step.settings);
            break;
        case By::replace: {
            // The new owner takes the selection while the old one's window still stands.
            auto next = std::make_unique<StandInXSettings>(step.settings);
            ASSERT_TRUE(next->ok());
            // The old manager is destroyed only now, with the selection already in new hands, so
            // the end of its window must not make the follower drop the new manager's settings.
            manager = std::move(next);
            break;
        }
        case By::restart:
            // The reset has to come first: a plain assignment would build the new manager before
            // destroying the old one, and the step would be a second replace.
            manager.reset();
            manager = std::make_unique<StandInXSettings>(step.settings);
            ASSERT_TRUE(manager->ok());
            break;
        }
        EXPECT_TRUE(follows(step.expected, step.iconTheme));
    }
}

// One change of the portal's settings; the XSETTINGS manager says "Adwaita-dark" throughout.
struct PortalStep
{
    const char *name;
    QString group;
    QString key;
    // The type counts as well as the value: unsigned integers for the appearance group, a boolean
    // for GNOME's key.
    QVariant value;
    // The state after this and all earlier steps, because the portal keeps each value until it is
    // set again.
    Appearance::Desktop expected;
};

TEST(DesktopAppearance, FollowsEachPortalSettingAndXSettingsWhereThePortalStatesNone)
{
    // The theme is dark on purpose, so that a light result can only come from the portal.
    StandInXSettings manager(xsettings("Adwaita-dark", 1));
    ASSERT_TRUE(manager.ok());
    StandInPortal portal;
    ASSERT_TRUE(portal.ok());
    // Set before the follower exists, so this value has to be found by reading; the steps below
    // arrive as signals.
    ASSERT_TRUE(portal.set(appearance, QStringLiteral("color-scheme"), 2u));
    DesktopAppearance follower;
    DesktopPalette::follow();
    ASSERT_TRUE(follows({false, false, false})) << "the portal prefers light";

    // Each step turns exactly one switch. Reduced motion is asked for while GNOME's animations
    // stand at true, and it prevails. The last step takes the portal's preference back, and with 0
    // the "Adwaita-dark" of the XSETTINGS manager makes the result dark again.
    const PortalStep steps[] = {
        {"prefers dark", appearance, QStringLiteral("color-scheme"), 1u, {true, false, false}},
        {"high contrast", appearance, QStringLiteral("contrast"), 1u, {true, false, true}},
        {"GNOME's animations off",
         gnomeInterface,
         QStringLiteral("enable-animations"),
         false,
         {true, true, true}},
        {"GNOME's animations on",
         gnomeInterface,
         QStringLiteral("enable-animations"),
         true,
         {true, false, true}},
        {"reduced motion", appearance, QStringLiteral("reduced-motion"), 1u, {true, true, true}},
        {"contrast as it comes", appearance, QStringLiteral("contrast"), 0u, {true, true, false}},
        {"prefers light", appearance, QStringLiteral("color-scheme"), 2u, {false, true, false}},
        {"no preference: the theme decides",
         appearance,
         QStringLiteral("color-scheme"),
         0u,
         {true, true, false}},
    };
    for (const PortalStep &step : steps) {
        SCOPED_TRACE(step.name);
        // A value that was not stored would falsify the expectations of all later steps, so the
        // test stops here.
        ASSERT_TRUE(portal.set(step.group, step.key, step.value));
        EXPECT_TRUE(follows(step.expected));
    }
}

// The mean lightness (0 to 255) of the glyph's drawn pixels; -1 when nothing is drawn.
int glyphLightness(const QImage &icon)
{
    qint64 sum = 0, count = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            // Only fully opaque pixels count; the half-transparent edges would pull the mean away
            // from the glyph's own colour.
            if (qAlpha(pixel) == 255) {
                sum += QColor(pixel).lightness();
                ++count;
            }
        }
    // The count is zero for an icon without an opaque pixel, and the test also keeps the division
    // from meeting that zero.
    return count ? int(sum / count) : -1;
}

// The mean lightness (0 to 255) of a window's pixels as the screen shows them; -1 when unreadable.
int windowLightness(unsigned long window)
{
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(window).toImage();
    // A null image has no pixels, so this also keeps the division below from a zero area.
    if (image.isNull())
        return -1;
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += QColor(image.pixel(x, y)).lightness();
    // One side is widened before the multiplication, so that the area is computed in 64 bits like
    // the sum.
    return int(sum / (qint64(image.width()) * image.height()));
}

TEST(DesktopAppearance, ASwitchOfThePortalsSchemeRedrawsTheTrayGlyphAndTheSettingsWindow)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    ManagedWindows windows;
    ASSERT_TRUE(windows.ok());
    StandInPortal portal;
    ASSERT_TRUE(portal.ok());
    // 0 states no preference, but it makes the key known: without this call Read would answer with
    // an error.
    ASSERT_TRUE(portal.set(appearance, QStringLiteral("color-scheme"), 0u));
    QString error;
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    ASSERT_TRUE(panel.waitForItem()) << road->programLog().toStdString();
    EXPECT_TRUE(road->waitForLog(QStringLiteral("following the desktop's appearance (portal")))
        << road->programLog().toStdString();
    // The settings window is opened through the tray menu, so that it already stands when the
    // scheme changes and has to be repainted, not just drawn in the right colours at first.
    ASSERT_TRUE(panel.click(QStringLiteral("Settings…")));
    unsigned long settings = 0;
    // The window appears some time after the click, and find() gives 0 until then. The id is kept
    // because the same window is measured after each switch.
    ASSERT_TRUE(waitUntil(
        [&] { return (settings = windows.find(road->programPid(), QStringLiteral("Tovrik Settings"))) != 0; },
        30000))
        << road->programLog().toStdString();

    int glyph = -1, window = -1;
    // An undrawn glyph measures -1 and would pass as dark, so the first reading waits for drawn
    // pixels.
    ASSERT_TRUE(waitUntil([&] { return (glyph = glyphLightness(panel.icon())) >= 0; }));
    EXPECT_LT(glyph, 100) << "a light desktop draws a dark glyph";
    // Glyph and window move in opposite directions: on a light desktop the glyph is below 100 and
    // the window above 160, and on a dark one the other way round.
    EXPECT_TRUE(waitUntil([&] { return (window = windowLightness(settings)) > 160; })) << window;

    // A single change of the portal has to reach both the tray and the open window, which are
    // awaited separately as they may repaint at different times.
    ASSERT_TRUE(portal.set(appearance, QStringLiteral("color-scheme"), 1u));
    EXPECT_TRUE(waitUntil([&] { return (glyph = glyphLightness(panel.icon())) > 160; }, 20000))
        << glyph << "\n"
        << road->programLog().toStdString();
    EXPECT_TRUE(waitUntil([&] { return (window = windowLightness(settings)) < 100; }, 20000)) << window;

    // Light is now asked for outright, where the start had only no preference, and the same glyph
    // and window have to come back to the light look.
    ASSERT_TRUE(portal.set(appearance, QStringLiteral("color-scheme"), 2u));
    EXPECT_TRUE(waitUntil([&] { return (glyph = glyphLightness(panel.icon())) < 100; }, 20000)) << glyph;
    EXPECT_TRUE(waitUntil([&] { return (window = windowLightness(settings)) > 160; }, 20000)) << window;
}

} // namespace
