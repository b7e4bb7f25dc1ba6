// The program's windows as a window manager and a task bar read them: each carries the program's
// icon (_NET_WM_ICON), so title bars, task bars and Alt+Tab show Tovrik's picture, not a blank.
#include "ManagedWindows.h"
#include "Panel.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

namespace {

// A picture a task bar can use: square, at least 16 pixels, and drawn (not a transparent blank).
bool drawn(const ManagedWindows::Picture &picture)
{
    return picture.width == picture.height && picture.width >= 16 &&
           picture.opaque > int(picture.width * picture.height / 4);
}

TEST(WindowIcon, TheTourAndTheSettingsWindowCarryTheProgramsIcon)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    ManagedWindows windows;
    ASSERT_TRUE(windows.ok());
    MainRoad::Options options;
    options.firstStart = true; // the tour opens
    QString error;
    auto road = MainRoad::start(options, &error);
    ASSERT_TRUE(road) << error.toStdString();
    ASSERT_TRUE(panel.waitForItem()) << road->programLog().toStdString();
    ASSERT_TRUE(panel.click(QStringLiteral("Settings…")));

    for (const QString title : {QStringLiteral("Welcome to Tovrik"), QStringLiteral("Tovrik Settings")}) {
        SCOPED_TRACE(title.toStdString());
        unsigned long window = 0;
        ASSERT_TRUE(waitUntil([&] { return (window = windows.find(road->programPid(), title)) != 0; }, 30000))
            << road->programLog().toStdString();
        QList<ManagedWindows::Picture> pictures;
        EXPECT_TRUE(waitUntil([&] {
            pictures = windows.icons(window);
            return !pictures.isEmpty();
        })) << "no _NET_WM_ICON";
        int usable = 0, large = 0;
        for (const auto &picture : pictures) {
            usable += drawn(picture);
            large += drawn(picture) && picture.width >= 48;
        }
        EXPECT_EQ(usable, pictures.size());
        EXPECT_GT(large, 0) << "nothing for a task switcher";
    }
}

} // namespace
