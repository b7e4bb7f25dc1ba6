// The front application of real Qt and GTK windows in the test's session: the identifier the
// "Turn off in" list holds, and the owning process.
#include "DesktopWait.h"
#include "RowName.h"
#include "TargetWindow.h"

#include "Tovrik/desktop/x11/X11FrontApplication.h"
#include "Tovrik/desktop/x11/X11IdleTime.h"
#include "XTestKeys.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct FrontCase
{
    const char *name;
    TargetWindow::Toolkit toolkit;
    // The path under the data home, a '|', then the file's contents:
    // "applications/decoy.desktop|[Desktop Entry]..." is written to applications/decoy.desktop.
    const char *desktopFile; // written to a private XDG_DATA_HOME; empty for none
    const char *expected;
};

using Rows::PrintTo;

class FrontApplicationTest : public ::testing::TestWithParam<FrontCase>
{
};

TEST_P(FrontApplicationTest, NamesTheActiveWindowsApplication)
{
    const FrontCase &c = GetParam();
    // Declared before the target and the front reader, so it is destroyed after them and the
    // directory outlives both.
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    // QFile creates no directories; this one call makes both "applications" and the "vendor" level
    // below it.
    ASSERT_TRUE(QDir(dataHome.path()).mkpath("applications/vendor"));
    if (*c.desktopFile) {
        QFile file(dataHome.filePath(QString::fromUtf8(c.desktopFile).section('|', 0, 0)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Everything after the first '|' is taken, so a further '|' would stay part of the
        // contents.
        file.write(QString::fromUtf8(c.desktopFile).section('|', 1).toUtf8());
    }
    // Both variables are set before the window and the reader exist. XDG_DATA_DIRS names a
    // directory that is never created, which keeps desktop files installed on the machine from
    // matching.
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    qputenv("XDG_DATA_DIRS", dataHome.filePath("none").toUtf8());

    QString error;
    auto target = TargetWindow::launch(c.toolkit, &error);
    ASSERT_TRUE(target) << error.toStdString();
    ASSERT_TRUE(target->activate());
    X11FrontApplication front;
    std::optional<FrontApp> app;
    // Each poll overwrites `app`, so the last answer stays for the message and the checks below.
    // Comparing the pid keeps another window's application from passing as the target.
    EXPECT_TRUE(waitUntil([&] {
        app = front.front();
        return app && app->pid == target->pid();
    })) << "front: "
        << (app ? app->identifier.toStdString() : "none");
    // The expectation above does not end the test, so an empty answer must stop here before it is
    // dereferenced.
    ASSERT_TRUE(app);
    EXPECT_EQ(app->identifier.toStdString(), c.expected);
}

// Without a matching desktop file the window class is expected. With one, it is the path below
// "applications", '/' turned into '-' and the suffix dropped: vendor/org.example.Gtk.desktop gives
// "vendor-org.example.Gtk".
INSTANTIATE_TEST_SUITE_P(
    Targets, FrontApplicationTest,
    ::testing::Values(FrontCase{"QtWindowClass", TargetWindow::Toolkit::Qt, "", "tovrik-qt-target"},
                      FrontCase{"GtkWindowClass", TargetWindow::Toolkit::Gtk, "", "Tovrik-gtk-target"},
                      FrontCase{
                          "DesktopFileByStartupClass", TargetWindow::Toolkit::Gtk,
                          "applications/vendor/org.example.Gtk.desktop|[Desktop Entry]\nName=Gtk\nExec=x\n"
                          "StartupWMClass=Tovrik-gtk-target\n",
                          "vendor-org.example.Gtk"},
                      FrontCase{"DesktopFileByName", TargetWindow::Toolkit::Qt,
                                "applications/tovrik-qt-target.desktop|[Desktop Entry]\nName=Qt\nExec=x\n",
                                "tovrik-qt-target"},
                      FrontCase{"StartupClassOutsideTheMainGroupDoesNotCount", TargetWindow::Toolkit::Gtk,
                                "applications/decoy.desktop|[Desktop Entry]\nName=D\n[Desktop Action x]\n"
                                "StartupWMClass=Tovrik-gtk-target\n",
                                "Tovrik-gtk-target"}),
    RowName());

TEST(IdleTime, CountsFromTheLastInput)
{
    X11IdleTime idle;
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    // Lets the idle count grow to about 0.3 s; read straight after earlier input, it could be too
    // near zero for a smaller value to follow.
    waitUntil([] { return false; }, 300);
    const std::optional<double> before = idle.secondsSinceInput();
    ASSERT_TRUE(before);
    keys.key(50, true);
    // Released at once so that the key does not stay down for later tests in the same session.
    keys.key(50, false);
    const std::optional<double> after = idle.secondsSinceInput();
    ASSERT_TRUE(after);
    EXPECT_LT(*after, *before) << "a key press starts the count again";
}

} // namespace
