// A switch of the desktop's colour scheme while the program runs: the XDG desktop portal's
// appearance setting, served by a stand-in portal (python3-dbusmock) on the test session's own
// bus, and the tray glyph as the panel reads it, redrawn in the new palette's text colour.
#include "Panel.h"

#include "Tovrik/desktop/x11/DesktopColorScheme.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");

// A portal with only the Settings interface's Read and SettingChanged, and a SetScheme of the
// test's own that changes the value and says so as the real portal does.
class StandInPortal
{
public:
    // Success is reported through ok(), since a constructor has no result to return and the test
    // has to stop when the portal is absent.
    StandInPortal()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                         portalService, portalPath, portalSettings});
        QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
        // The chain stops at the first failure and its order matters: methods can only be added
        // once the mock owns its name on the bus, which happens some time after the process has
        // started. Read ignores its two arguments and answers 0 until SetScheme has stored a
        // value, so a program started before any switch finds no preference.
        m_ok =
            m_process.waitForStarted() &&
            waitUntil([&] { return bus->isServiceRegistered(portalService).value(); }, 30000) &&
            addMethod(QStringLiteral("Read"), QStringLiteral("ss"), QStringLiteral("v"),
                      QStringLiteral("ret = dbus.UInt32(getattr(self, 'scheme', 0), variant_level=1)")) &&
            addMethod(QStringLiteral("SetScheme"), QStringLiteral("u"), QString(),
                      QStringLiteral("self.scheme = args[0]; self.EmitSignal('%1', 'SettingChanged', 'ssv', "
                                     "['org.freedesktop.appearance', 'color-scheme', "
                                     "dbus.UInt32(args[0], variant_level=1)])")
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
    // 1 prefers dark, 2 prefers light.
    bool setScheme(uint scheme)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings,
                                                           QStringLiteral("SetScheme"));
        // The uint travels as D-Bus type u, the signature SetScheme was added with. The call
        // blocks, and a normal reply means the mock has run the code that stores the value and
        // emits the signal; the program may still be handling that signal when this returns.
        call.setArguments({scheme});
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

private:
    bool addMethod(const QString &name, const QString &in, const QString &out, const QString &code)
    {
        // dbusmock runs the given Python text at each call of the new method, with the call's
        // arguments in args and the answer taken from ret. An empty out signature, as for
        // SetScheme, means a reply without a value.
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath,
                                                           QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           QStringLiteral("AddMethod"));
        call.setArguments({portalSettings, name, in, out, code});
        return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
    }

    QProcess m_process;
    bool m_ok = false;
};

// The mean lightness (0 to 255) of the glyph's drawn pixels; -1 when nothing is drawn.
int glyphLightness(const QImage &icon)
{
    qint64 sum = 0, count = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb pixel = icon.pixel(x, y);
            // Soft edges and the transparent ground are left out, as their colour would blur the
            // difference between a dark and a light glyph.
            if (qAlpha(pixel) == 255) {
                sum += QColor(pixel).lightness();
                ++count;
            }
        }
    return count ? int(sum / count) : -1;
}

// An _XSETTINGS_SETTINGS property as a settings daemon writes it, in either byte order.
class XSettingsBlob
{
public:
    // The byte order is fixed here because every number in the block, from the name lengths to the
    // count, is written in it.
    explicit XSettingsBlob(bool bigEndian) : m_big(bigEndian) {}
    XSettingsBlob &integer(const QByteArray &name, quint32 value)
    {
        header(0, name);
        card32(value);
        return *this;
    }
    XSettingsBlob &string(const QByteArray &name, const QByteArray &value)
    {
        header(1, name);
        // The length is that of the text alone; the filler that padded() may add after it is not
        // counted.
        card32(quint32(value.size()));
        padded(value);
        return *this;
    }
    XSettingsBlob &colour(const QByteArray &name)
    {
        header(2, name);
        // A colour is four 16-bit channels, 8 bytes with no length before them. As all bytes are
        // equal, the value reads the same in either byte order.
        m_settings += QByteArray(8, '\x40');
        return *this;
    }
    // The count stands before the settings in the block but is known only after the last was
    // added, so the head is put together here: the order byte with three unused ones, a serial,
    // the count, then the settings.
    QByteArray bytes() const
    {
        QByteArray out(4, '\0');
        out[0] = char(m_big ? 1 : 0);
        out += encode(7) + encode(m_count) + m_settings;
        return out;
    }

private:
    QByteArray encode(quint32 value) const
    {
        QByteArray bytes(4, '\0');
        if (m_big)
            qToBigEndian(value, bytes.data());
        else
            qToLittleEndian(value, bytes.data());
        return bytes;
    }
    void card32(quint32 value) { m_settings += encode(value); }
    void padded(const QByteArray &text)
    {
        m_settings += text;
        // Fills up to a multiple of four: the 13 bytes of "Net/ThemeName" get 3 more, while the 12
        // of "Adwaita-dark" get none, since the outer remainder turns 4 into 0.
        m_settings += QByteArray((4 - text.size() % 4) % 4, '\0');
    }
    void header(char type, const QByteArray &name)
    {
        // Each kind of setting passes through here once, which keeps the count in step with the
        // bytes written.
        ++m_count;
        QByteArray length(2, '\0');
        if (m_big)
            qToBigEndian(quint16(name.size()), length.data());
        else
            qToLittleEndian(quint16(name.size()), length.data());
        m_settings += QByteArray(1, type) + QByteArray(1, '\0') + length;
        padded(name);
        card32(3); // the setting's serial
    }

    bool m_big;
    quint32 m_count = 0;
    QByteArray m_settings;
};

TEST(ColorScheme, TheXSettingsThemeNameIsFoundPastOtherSettingsInEitherByteOrder)
{
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        // The theme name comes last, so the reader has to step over an integer, a colour and a
        // string, each of a different size, to reach it.
        const QByteArray full = XSettingsBlob(big)
                                    .integer("Net/DoubleClickTime", 400)
                                    .colour("Gtk/Color")
                                    .string("Gtk/FontName", "Cantarell 11")
                                    .string("Net/ThemeName", "Adwaita-dark")
                                    .bytes();
        EXPECT_EQ(DesktopColorScheme::themeName(full), QStringLiteral("Adwaita-dark"));
        // The block ends with the 12 bytes of "Adwaita-dark" and no filler, so cutting 3 takes
        // "ark" from the value itself. The answer has to be no name at all, not "Adwaita-d".
        EXPECT_EQ(DesktopColorScheme::themeName(full.left(full.size() - 3)), std::nullopt) << "cut short";
        EXPECT_EQ(DesktopColorScheme::themeName(XSettingsBlob(big).integer("Net/CursorBlink", 1).bytes()),
                  std::nullopt);
    }
    EXPECT_EQ(DesktopColorScheme::themeName(QByteArray()), std::nullopt);
    EXPECT_TRUE(DesktopColorScheme::darkFromThemeName(QStringLiteral("Adwaita-dark")));
    EXPECT_TRUE(DesktopColorScheme::darkFromThemeName(QStringLiteral("Greybird-dark")));
    EXPECT_FALSE(DesktopColorScheme::darkFromThemeName(QStringLiteral("Adwaita")));
    // The word at the start of a name is not the dark variant's ending, so a plain search for
    // "dark" in any case would fail here.
    EXPECT_FALSE(DesktopColorScheme::darkFromThemeName(QStringLiteral("Darkroom")));
}

TEST(ColorScheme, ASwitchOfThePortalsSchemeRedrawsTheTrayGlyph)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    StandInPortal portal;
    ASSERT_TRUE(portal.ok());
    QString error;
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    ASSERT_TRUE(panel.waitForItem()) << road->programLog().toStdString();
    // No scheme has been set yet, so Read answers 0, and no preference counts as light.
    EXPECT_TRUE(road->waitForLog(QStringLiteral("following the desktop portal's colour scheme: light")))
        << road->programLog().toStdString();
    int lightness = -1;
    // A blank icon measures -1, which is also below 100, so the check for a dark glyph waits until
    // something is drawn.
    ASSERT_TRUE(waitUntil([&] { return (lightness = glyphLightness(panel.icon())) >= 0; }));
    EXPECT_LT(lightness, 100) << "a light desktop draws a dark glyph";

    ASSERT_TRUE(portal.setScheme(1));
    // The change reaches the glyph through the signal, the program and the panel, so it is polled
    // for. The lambda keeps its last reading in lightness for the failure message. Between 100 and
    // 160 lies a gap in which a glyph counts as neither dark nor light.
    EXPECT_TRUE(waitUntil([&] { return (lightness = glyphLightness(panel.icon())) > 160; }, 20000))
        << lightness << "\n"
        << road->programLog().toStdString();

    // The way back shows that the program still follows after its first switch.
    ASSERT_TRUE(portal.setScheme(2));
    EXPECT_TRUE(waitUntil([&] { return (lightness = glyphLightness(panel.icon())) < 100; }, 20000))
        << lightness;
}

} // namespace
