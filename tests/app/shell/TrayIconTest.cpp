// The tray icon follows the pause switch (slash and label) and the palette's text colour.
#include "Tovrik/shell/TrayIcon.h"
#include "Tovrik/account/AccountController.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/shell/Updates.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QApplication>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The icon's colour where the band always is, and whether the slash crosses the lower left.
QColor bandColor(const QIcon &icon)
{
    // At 36 pixels an 18 by 18 glyph has two pixels to a point, so pixel (18, 26) is the point (9,
    // 13), low in the band's middle.
    const QImage image = icon.pixmap(QSize(36, 36)).toImage().convertToFormat(QImage::Format_ARGB32);
    return QColor::fromRgba(image.pixel(18, 26));
}

bool slashed(const QIcon &icon)
{
    const QImage image = icon.pixmap(QSize(36, 36)).toImage().convertToFormat(QImage::Format_ARGB32);
    // Pixel (5, 30) is the point (2.5, 15). Only full opacity counts, so a half covered edge pixel
    // would not pass for the slash.
    return qAlpha(image.pixel(5, 30)) == 255;
}

TEST(TrayIcon, FollowsThePauseSwitchAndThePanelsTextColour)
{
    // Declared first and so destroyed last, after the objects that were given paths inside it.
    QTemporaryDir dir;
    Preferences preferences(std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("preferences.json"))),
                            Preferences::Locales{{QStringLiteral("en-US")}, QStringLiteral("en")});
    AccountController account(AccountController::Mode::unconfigured, nullptr, nullptr, std::nullopt,
                              [](const QUrl &) { return true; });
    LoginItem loginItem({QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("config"))});
    AccessibilityGrant grant(true);
    Updates updates({});
    AppServices services{preferences, account, loginItem, grant, updates, [] {}, [] {}, [] {}};
    // The palette belongs to the whole application; it is kept so that the last line can put it
    // back for later tests.
    const QPalette original = QApplication::palette();

    QPalette dark = original;
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    // Set before the tray exists, so the first check is of the colour picked at construction, not
    // of a redraw.
    QApplication::setPalette(dark);
    TrayIcon tray(services, [] {});
    QSystemTrayIcon &icon = tray.systemTrayIcon();
    EXPECT_EQ(bandColor(icon.icon()).rgb(), QColor(0xee, 0xee, 0xee).rgb());
    EXPECT_FALSE(slashed(icon.icon()));
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Tovrik"));

    preferences.setIsPaused(true);
    EXPECT_TRUE(slashed(icon.icon()));
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Tovrik, paused"));

    // A new palette (the desktop switched to a light theme) redraws the glyph in its text colour.
    QPalette light = original;
    light.setColor(QPalette::WindowText, QColor(0x10, 0x20, 0x30));
    QApplication::setPalette(light);
    // Handles events posted by the palette change before the icon is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(bandColor(icon.icon()).rgb(), QColor(0x10, 0x20, 0x30).rgb());
    // The redraw for the new colour has to keep the paused state.
    EXPECT_TRUE(slashed(icon.icon()));

    preferences.setIsPaused(false);
    EXPECT_FALSE(slashed(icon.icon()));
    EXPECT_EQ(icon.toolTip(), QStringLiteral("Tovrik"));
    QApplication::setPalette(original);
}

} // namespace
