// The real program's tour, closed the ways a user closes it: with the window manager's close button
// (a real _NET_CLOSE_WINDOW, which jwm answers with WM_DELETE_WINDOW) while the program goes on
// running, and by quitting the program with the tour still open. Either way the tour counts as seen
// on disk at once, so a crash, a kill or a logout afterwards does not bring it back.
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// Last: Xlib's macros clash with the headers above.
#include "tests/support/XProperties.h"

namespace tour_close_test {

const QByteArray kTitle = "Welcome to Tovrik";

bool welcomeSeenOnDisk(const QString &file)
{
    QFile preferences(file);
    if (!preferences.open(QIODevice::ReadOnly))
        return false;
    return QJsonDocument::fromJson(preferences.readAll())
        .object()
        .value(QStringLiteral("welcomeSeen"))
        .toBool();
}

class WindowManagerView
{
public:
    WindowManagerView() : m_display(XOpenDisplay(nullptr)) {}
    ~WindowManagerView()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }

    // The program's tour window among the windows the window manager manages; 0 when none.
    Window tourOf(qint64 pid)
    {
        const Window root = DefaultRootWindow(m_display);
        for (Window window : XProperties::items(m_display, root, "_NET_CLIENT_LIST", XA_WINDOW)) {
            const auto pids = XProperties::items(m_display, window, "_NET_WM_PID", XA_CARDINAL);
            if (pids.isEmpty() || qint64(pids.first()) != pid)
                continue;
            // Known by the name pagers and task bars show: the title bar leaves the welcome
            // screen's heading to the screen.
            if (XProperties::text(m_display, window, "_NET_WM_ICON_NAME") == QString::fromUtf8(kTitle))
                return window;
        }
        return 0;
    }

    // What a panel's or a title bar's close does: ask the window manager to close the window.
    void askToClose(Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("_NET_CLOSE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2; // from a pager or a user's direct action
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
    }

private:
    Atom atom(const char *name) { return XInternAtom(m_display, name, False); }

    Display *m_display;
};

struct OpenTour
{
    std::unique_ptr<MainRoad> road;
    Window window = 0;
};

// The program on its first start, with its tour on screen and not yet remembered.
OpenTour firstStartWithTour(WindowManagerView &wm)
{
    MainRoad::Options options;
    options.firstStart = true;
    QString error;
    OpenTour tour{MainRoad::start(options, &error)};
    if (!tour.road) {
        ADD_FAILURE() << error.toStdString();
        return tour;
    }
    waitUntil([&] { return (tour.window = wm.tourOf(tour.road->programPid())) != 0; }, 40000);
    EXPECT_NE(tour.window, 0u) << "no tour window: " << tour.road->programLog().toStdString();
    EXPECT_FALSE(welcomeSeenOnDisk(tour.road->preferencesFile()));
    return tour;
}

TEST(TourClose, TheWindowManagersCloseButtonRemembersTheTourAtOnce)
{
    MainRoad::testFailed() = [] { return ::testing::Test::HasFailure(); };
    WindowManagerView wm;
    ASSERT_TRUE(wm.ok());
    OpenTour tour = firstStartWithTour(wm);
    ASSERT_TRUE(tour.road && tour.window);

    wm.askToClose(tour.window);
    ASSERT_TRUE(waitUntil([&] { return wm.tourOf(tour.road->programPid()) == 0; }))
        << "the window manager's close left the tour open";
    // The close step writes before the window goes, so the file holds it by now; a second is room
    // for a loaded machine's file system, nothing more.
    EXPECT_TRUE(waitUntil([&] { return welcomeSeenOnDisk(tour.road->preferencesFile()); }, 1000));
    EXPECT_TRUE(tour.road->programRunning()) << "closing the tour quit the program";
    EXPECT_TRUE(tour.road->waitForLog(QStringLiteral("welcome tour closed")));
}

TEST(TourClose, QuittingWithTheTourOpenRemembersTheTour)
{
    MainRoad::testFailed() = [] { return ::testing::Test::HasFailure(); };
    WindowManagerView wm;
    ASSERT_TRUE(wm.ok());
    OpenTour tour = firstStartWithTour(wm);
    ASSERT_TRUE(tour.road && tour.window);

    EXPECT_TRUE(tour.road->stopProgram());
    EXPECT_TRUE(welcomeSeenOnDisk(tour.road->preferencesFile())) << tour.road->programLog().toStdString();
    EXPECT_EQ(tour.road->programLog().count(QStringLiteral("welcome tour closed")), 1);
}

} // namespace tour_close_test
