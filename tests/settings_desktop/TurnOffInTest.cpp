// The "Turn off in" list filled as its user fills it: from the installed applications in the
// chooser, and from the running ones in the "Add App" menu, over AT-SPI in the headless session.
#include "DesktopWait.h"
#include "SettingsHost.h"
#include "XTestKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/XProperties.h"

namespace turn_off_in_test {

QString joined(const QStringList &lines)
{
    return lines.join('\n');
}

QStringList turnOffIn(const SettingsHost &host)
{
    QStringList list;
    for (const QJsonValue &item : host.preferences().value("turnOffIn").toArray())
        list << item.toString();
    return list;
}

// Installed applications in a data home of the test's own: {file below applications/, contents}.
struct Installed
{
    QTemporaryDir home;
    bool write(const QString &file, const QByteArray &contents)
    {
        const QString path = home.filePath("applications/" + file);
        QFile out(path);
        return QDir().mkpath(QFileInfo(path).path()) && out.open(QIODevice::WriteOnly) &&
               out.write(contents) == contents.size();
    }
};

// X keycodes of the arrow down and Return keys.
constexpr unsigned downKey = 116, returnKey = 36;

void tap(XTestKeys &keys, unsigned keycode)
{
    keys.key(keycode, true);
    keys.key(keycode, false);
}

// Chooses an item of the "Add App" menu as a screen-reader user does: the menu is a popup,
// followed by its focus, so the keys open it and go down to the item, each waiting for what the
// one before did. The window holds the keyboard focus first.
::testing::AssertionResult chooseFromAddAppMenu(SettingsHost &host, XTestKeys &keys, const QByteArray &title)
{
    Element add = host.waitFor("Add App", "push button");
    if (!add)
        return ::testing::AssertionFailure() << "no Add App: " << joined(host.names()).toStdString();
    if (!host.takeKeyboardFocus() || !add.act() || !waitUntil([&] { return host.command("popup") == "ok"; }))
        return ::testing::AssertionFailure() << "the menu did not open";
    tap(keys, downKey);
    if (!waitUntil([&] { return host.command("highlighted") == "item " + title; }))
        return ::testing::AssertionFailure() << "highlighted: " << host.command("highlighted").toStdString();
    tap(keys, returnKey);
    return ::testing::AssertionSuccess();
}

// Moves the top-level window of this title to (x, y), as its user drags it aside; false when no
// managed window has that title.
bool moveWindow(const QString &title, int x, int y)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool moved = false;
    for (const unsigned long window :
         XProperties::items(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW)) {
        char *name = nullptr;
        if (XFetchName(display, window, &name) && name) {
            if (!moved && QString::fromLocal8Bit(name) == title) {
                XMoveWindow(display, window, x, y);
                moved = true;
            }
            XFree(name);
        }
    }
    XSync(display, False);
    XCloseDisplay(display);
    return moved;
}

QStringList itemNames(const Element &list)
{
    QStringList names;
    for (const Element &item : list.children())
        names << item.name();
    return names;
}

TEST(TurnOffIn, TheChooserAddsInstalledAppsByNameAndLeavesTheWindowUsable)
{
    Installed installed;
    const struct
    {
        const char *file;
        const char *contents;
    } apps[] = {
        {"org.example.NotePad10.desktop",
         "[Desktop Entry]\nType=Application\nName=Note Pad 10\nExec=false\n"},
        {"org.example.NotePad2.desktop", "[Desktop Entry]\nType=Application\nName=Note Pad 2\nExec=false\n"},
        {"tools/notes.desktop", "[Desktop Entry]\nType=Application\nName=Notebook\nExec=false\n"},
        {"calc.desktop", "[Desktop Entry]\nType=Application\nName=Calculator\nExec=false\n"},
        {"helper.desktop",
         "[Desktop Entry]\nType=Application\nName=Note Helper\nNoDisplay=true\nExec=false\n"},
        {"gone.desktop", "[Desktop Entry]\nType=Application\nName=Note Gone\nHidden=true\nExec=false\n"},
        {"app.tovrik.Tovrik.desktop", "[Desktop Entry]\nType=Application\nName=Tovrik\nExec=false\n"},
    };
    for (const auto &app : apps)
        ASSERT_TRUE(installed.write(app.file, app.contents)) << app.file;

    QString error;
    auto host = SettingsHost::launch({}, &error, installed.home.path());
    ASSERT_TRUE(host) << error.toStdString();
    XTestKeys hands;
    ASSERT_TRUE(hands.ok());
    // Nothing else runs in the session: the menu holds only "Choose…".
    ASSERT_TRUE(chooseFromAddAppMenu(*host, hands, "Choose…"));

    Element chooser = host->waitFor("Choose Apps", "dialog");
    ASSERT_TRUE(chooser) << joined(host->names()).toStdString();
    Element list = host->waitFor("Apps", "list");
    ASSERT_TRUE(list);
    // Every installed application a person may pick, by name; never the program itself, nor
    // entries that ask not to be shown.
    EXPECT_TRUE(waitUntil([&] { return itemNames(list).size() == 4; }))
        << joined(itemNames(list)).toStdString();
    EXPECT_EQ(itemNames(list), QStringList({"Calculator", "Note Pad 2", "Note Pad 10", "Notebook"}));

    // Modeless: with the chooser open, a click on a tab of the settings window still switches it.
    Element general = host->waitFor("General", "page tab");
    ASSERT_TRUE(general);
    // Out of the way of the tabs first: the window manager opens it over the window.
    const int below = general.extents().bottom() + 40;
    ASSERT_TRUE(moveWindow("Choose Apps", chooser.extents().x(), below));
    ASSERT_TRUE(waitUntil([&] { return chooser.extents().top() >= below; })) << chooser.extents().top();
    const QRect covered = chooser.extents();
    Element translate = host->waitFor("Translate", "page tab");
    ASSERT_TRUE(translate);
    ASSERT_FALSE(covered.intersects(translate.extents()) || covered.intersects(general.extents()));
    // Each tab shows what only it has.
    const struct
    {
        Element tab;
        const char *shows, *role;
    } clicks[] = {{translate, "Keyboard drawing", "image"}, {general, "Add App", "push button"}};
    for (const auto &click : clicks) {
        hands.click(click.tab.extents().center().x(), click.tab.extents().center().y());
        EXPECT_TRUE(host->waitFor(click.shows, click.role)) << joined(host->names()).toStdString();
    }

    Element search = host->waitFor("Search");
    ASSERT_TRUE(search);
    ASSERT_TRUE(search.setText("note"));
    EXPECT_TRUE(waitUntil([&] {
        return itemNames(list) == QStringList({"Note Pad 2", "Note Pad 10", "Notebook"});
    })) << joined(itemNames(list)).toStdString();

    // Two at once, then "Add": both are listed by their names, in the list's order.
    Element add = host->waitFor("Add", "push button");
    ASSERT_TRUE(add);
    EXPECT_FALSE(add.isEnabled());
    for (const Element &item : list.children()) {
        if (item.name() == "Notebook" || item.name() == "Note Pad 10") {
            ASSERT_TRUE(item.act()) << item.name().toStdString();
            EXPECT_TRUE(waitUntil([&] { return item.isSelected(); })) << item.name().toStdString();
        }
    }
    ASSERT_TRUE(waitUntil([&] { return add.isEnabled(); }));
    ASSERT_TRUE(add.act());
    EXPECT_TRUE(waitUntil([&] {
        return turnOffIn(*host) == QStringList({"org.example.NotePad10", "tools-notes"});
    })) << joined(turnOffIn(*host)).toStdString();
    EXPECT_TRUE(host->waitGone("Choose Apps"));
    EXPECT_TRUE(host->waitFor("Remove Note Pad 10", "push button")) << joined(host->names()).toStdString();
    EXPECT_TRUE(host->waitFor("Remove Notebook", "push button"));
    EXPECT_TRUE(host->waitFor("Note Pad 10"));
    EXPECT_TRUE(host->waitFor("Notebook"));
}

// A GTK application window that names its application (`_GTK_APPLICATION_ID`) and whose class
// is only its program's name; stopped when the test ends.
class GtkApplicationWindow
{
public:
    bool start(const QString &applicationId)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            "/usr/bin/python3",
            {TOVRIK_SOURCE_DIR "/tests/desktop/targets/gtk_application_target.py", applicationId});
        return waitUntil(
            [&] {
                return m_process.canReadLine() &&
                       QJsonDocument::fromJson(m_process.readLine()).object().contains("window");
            },
            40000);
    }
    ~GtkApplicationWindow()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }

private:
    QProcess m_process;
};

TEST(TurnOffIn, AddAppNamesAGtkApplicationByItsApplicationId)
{
    Installed installed;
    ASSERT_TRUE(
        installed.write("org.example.NotePad.desktop",
                        "[Desktop Entry]\nType=Application\nName=Note Pad\nIcon=accessories-text-editor\n"
                        "Exec=false\n"));
    GtkApplicationWindow gtk;
    ASSERT_TRUE(gtk.start("org.example.NotePad"));

    QString error;
    auto host = SettingsHost::launch({}, &error, installed.home.path());
    ASSERT_TRUE(host) << error.toStdString();
    // The window's class says "Tovrik-gtk-application"; the menu offers it by its application id's
    // entry, as the first item.
    XTestKeys hands;
    ASSERT_TRUE(hands.ok());
    ASSERT_TRUE(chooseFromAddAppMenu(*host, hands, "Note Pad"));
    EXPECT_TRUE(waitUntil([&] { return turnOffIn(*host) == QStringList{"org.example.NotePad"}; }))
        << joined(turnOffIn(*host)).toStdString();
    EXPECT_TRUE(host->waitFor("Remove Note Pad", "push button")) << joined(host->names()).toStdString();
}

} // namespace turn_off_in_test
