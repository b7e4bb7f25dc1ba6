// The program's windows as a window manager and a task bar read them: each carries the program's
// icon (_NET_WM_ICON), so title bars, task bars and Alt+Tab show Tovrik's picture, not a blank.
#include "Panel.h"

#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/mainroad/MainRoad.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

// After gtest: Xlib's None would clash with gtest's own.
#include "tests/support/XProperties.h"

namespace {

// The window manager's view of the managed windows, on a connection of the test's own.
class ManagedWindows
{
public:
    ManagedWindows() : m_display(XOpenDisplay(nullptr)) {}
    ~ManagedWindows()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ManagedWindows(const ManagedWindows &) = delete;
    ManagedWindows &operator=(const ManagedWindows &) = delete;

    bool ok() const { return m_display; }

    // The managed window of process `pid` whose title is `title`; 0 while there is none.
    Window find(qint64 pid, const QString &title)
    {
        const QList<unsigned long> clients =
            XProperties::items(m_display, DefaultRootWindow(m_display), "_NET_CLIENT_LIST", XA_WINDOW);
        for (const unsigned long client : clients) {
            const QList<unsigned long> owner =
                XProperties::items(m_display, client, "_NET_WM_PID", XA_CARDINAL);
            if (!owner.isEmpty() && qint64(owner.first()) == pid &&
                XProperties::text(m_display, client, "_NET_WM_NAME") == title)
                return client;
        }
        return 0;
    }

    struct Picture
    {
        unsigned long width = 0, height = 0;
        int opaque = 0; // pixels not fully transparent
    };

    // The pictures of a window's _NET_WM_ICON, each as its size and how much of it is drawn.
    QList<Picture> icons(Window window)
    {
        const QList<unsigned long> data = XProperties::items(m_display, window, "_NET_WM_ICON", XA_CARDINAL);
        QList<Picture> pictures;
        qsizetype at = 0;
        while (at + 2 <= data.size()) {
            Picture picture{data[at], data[at + 1], 0};
            const qsizetype pixels = qsizetype(picture.width * picture.height);
            if (pixels == 0 || at + 2 + pixels > data.size())
                break;
            for (qsizetype i = 0; i < pixels; ++i)
                picture.opaque += (data[at + 2 + i] >> 24) != 0;
            pictures << picture;
            at += 2 + pixels;
        }
        return pictures;
    }

private:
    Display *m_display;
};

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
        Window window = 0;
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
