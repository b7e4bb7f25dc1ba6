// In a Wayland session with XWayland the program runs through X11 and says once, at start, which
// programs it reaches there.
#include "tests/desktop/mainroad/MainRoad.h"

#include <gtest/gtest.h>

namespace {

TEST(WaylandSession, TheProgramSaysOnceWhatItReachesAndRuns)
{
    // The session's X server stands in for XWayland; the Wayland socket need not exist for the
    // program to tell where it is.
    qputenv("WAYLAND_DISPLAY", "wayland-0");
    qputenv("XDG_SESSION_TYPE", "wayland");
    QString error;
    auto road = MainRoad::start({}, &error);
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    ASSERT_TRUE(road) << error.toStdString();
    const QString log = road->programLog();
    const QString notice =
        QStringLiteral("This is a Wayland session: Tovrik runs through XWayland and reaches only "
                       "the programs that run under X11 there.");
    EXPECT_EQ(log.count(notice), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("key tap started")));
}

} // namespace
