/*
 * Covers the list of applications in which the program is turned off: which running applications
 * are offered, how the list is changed, and how names and icons are read from desktop entries.
 * Running windows go through runningApps() with a lookup function in place of the real desktop,
 * and the resulting identifiers are compared in order. The desktop entry tests write small files
 * into a temporary folder and read them back by path, by identifier and as a list of installed
 * applications. The order of the folders matters there, because an earlier one shadows a later
 * one.
 */
#include "Tovrik/settings/TurnOffInRules.h"
#include "RowName.h"
#include "Tovrik/desktop/DesktopEntries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct RunningCase
{
    const char *name;
    // The open windows in the desktop's order, which decides between applications of equal name.
    // The first value of each is the application's identifier.
    QList<RunningWindow> windows;
    QStringList expectedIds; // in menu order
};

using Rows::PrintTo;

class RunningAppsList : public ::testing::TestWithParam<RunningCase>
{
};

// Names by identifier; an identifier without one is named by itself.
AppInfo infoFor(const QString &identifier)
{
    static const QHash<QString, QString> names{
        {"org.app.ten", "App 10"}, {"org.app.two", "App 2"}, {"org.app.one", "App 1"}, {"org.zed", "zed"},
        {"org.alpha", "Alpha"},    {"org.twin.a", "Twin"},   {"org.twin.b", "Twin"},
    };
    // value() gives an empty name for an unknown identifier; runningApps() then has to fall back
    // to the identifier itself.
    return AppInfo{names.value(identifier), QIcon()};
}

TEST_P(RunningAppsList, OnePerApplicationSortedAsAPersonSortsNames)
{
    // The second argument is the program's own identifier, whose windows must not be offered.
    const auto apps = TurnOffInRules::runningApps(GetParam().windows, "app.tovrik.Tovrik", infoFor);
    // Identifiers are compared instead of names, since two applications may share a name, as the
    // twins do.
    QStringList ids;
    for (const RunningApp &app : apps)
        ids << app.bundleID;
    EXPECT_EQ(ids, GetParam().expectedIds);
}

// Plain text order would put "App 10" before "App 2"; comparing numbers by value gives 1, 2, 10.
// The twins come in as b, a and have to stay so, which needs a sort that keeps the order of equal
// names.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunningAppsList,
    ::testing::Values(
        RunningCase{"numbersByValue",
                    {{"org.app.ten", "", 1}, {"org.app.two", "", 2}, {"org.app.one", "", 3}},
                    {"org.app.one", "org.app.two", "org.app.ten"}},
        RunningCase{"caseDoesNotOrder", {{"org.zed", "", 1}, {"org.alpha", "", 2}}, {"org.alpha", "org.zed"}},
        RunningCase{"twoWindowsOfOneAppGiveOneEntry",
                    {{"org.alpha", "", 1}, {"org.alpha", "", 2}, {"org.zed", "", 3}},
                    {"org.alpha", "org.zed"}},
        RunningCase{"theProgramItselfAndNamelessWindowsAreLeftOut",
                    {{"app.tovrik.Tovrik", "", 1}, {"", "", 2}, {"org.zed", "", 3}},
                    {"org.zed"}},
        RunningCase{"equalNamesKeepTheDesktopsOrder",
                    {{"org.twin.b", "", 1}, {"org.twin.a", "", 2}},
                    {"org.twin.b", "org.twin.a"}},
        RunningCase{"anUnknownApplicationIsNamedByItsIdentifier",
                    {{"Tovrik-gtk-target", "Tovrik-gtk-target", 1}, {"org.alpha", "", 2}},
                    {"org.alpha", "Tovrik-gtk-target"}}));

TEST(TurnOffInList, AddAppendsOnceAndRemoveTakesEveryCopy)
{
    EXPECT_EQ(TurnOffInRules::added({"a", "b"}, "c"), QStringList({"a", "b", "c"}));
    // An identifier already in the list leaves it unchanged, in content and in order.
    EXPECT_EQ(TurnOffInRules::added({"a", "b"}, "a"), QStringList({"a", "b"}));
    EXPECT_EQ(TurnOffInRules::removed({"a", "b", "a", "c"}, "a"), QStringList({"b", "c"}));
    // The comparison respects case, so "A" does not remove "a".
    EXPECT_EQ(TurnOffInRules::removed({"a"}, "A"), QStringList({"a"}));
}

class DesktopEntriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("applications/vendor"));
        // The second group has a Name and an Icon of its own. A reader that does not stop at the
        // main group would pick those up.
        write("applications/org.example.Editor.desktop",
              "[Desktop "
              "Entry]\nName=Editor\nName[de]=Bearbeiter\nName[de_CH]=Bearbeiterli\nIcon=accessories-text-"
              "editor\n"
              "[Desktop Action new]\nName=New Window\nIcon=other\n");
        write("applications/vendor/tool.desktop", "[Desktop Entry]\nName=Tool\nIcon=/opt/tool/icon.png\n");
        // Two opposite failures: this file has valid contents but the wrong ending, and the next
        // has the right ending but no group.
        write("applications/notes.txt", "[Desktop Entry]\nName=Notes\n");
        write("applications/broken.desktop", "Name=No group\n");
        folders = QStringList{home.filePath("applications")};
    }
    // The folder has to exist already, since opening a file does not create it. A failed assertion
    // leaves just this function, and the test that called it goes on.
    void write(const QString &relative, const QByteArray &contents)
    {
        QFile file(home.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    QTemporaryDir home;
    QStringList folders;
};

TEST_F(DesktopEntriesTest, NamesAndIconsByLocaleFromTheMainGroupOnly)
{
    struct Case
    {
        const char *locale;
        const char *name;
    };
    const QString path = home.filePath("applications/org.example.Editor.desktop");
    // The name is searched from the exact locale to the general one: de_CH has its own entry,
    // de_AT falls back to de, and fr_FR has neither and gets the plain Name.
    const Case cases[] = {
        {"de_CH", "Bearbeiterli"},
        {"de_AT", "Bearbeiter"},
        {"fr_FR", "Editor"},
    };
    for (const Case &c : cases) {
        const auto entry = DesktopEntries::read(path, "org.example.Editor", c.locale);
        // Asserted before the fields are read, because a file that cannot be used gives no entry.
        ASSERT_TRUE(entry) << c.locale;
        EXPECT_EQ(entry->name, c.name) << c.locale;
        EXPECT_EQ(entry->iconName, "accessories-text-editor") << c.locale;
    }
    // An icon given as a path is never opened.
    const auto tool =
        DesktopEntries::read(home.filePath("applications/vendor/tool.desktop"), "vendor-tool", "en");
    ASSERT_TRUE(tool);
    // The entry is still read in full; just its icon name stays empty.
    EXPECT_TRUE(tool->iconName.isEmpty());
    EXPECT_FALSE(DesktopEntries::read(home.filePath("applications/broken.desktop"), "broken", "en"));
}

TEST_F(DesktopEntriesTest, IdsOfFilesAndFilesOfIds)
{
    // Folders below a known one become part of the identifier, joined by a hyphen:
    // vendor/tool.desktop turns into vendor-tool. The next check goes the same way back.
    EXPECT_EQ(DesktopEntries::idForPath(home.filePath("applications/vendor/tool.desktop"), folders),
              "vendor-tool");
    EXPECT_EQ(DesktopEntries::pathForId("vendor-tool", folders),
              home.filePath("applications/vendor/tool.desktop"));
    // Outside the known folders there is nothing to take a prefix from, so the file name without
    // its ending is used.
    EXPECT_EQ(DesktopEntries::idForPath("/elsewhere/other.desktop", folders), "other");
    // The ending decides, not the contents: a text file gets an empty identifier even inside a
    // known folder.
    EXPECT_EQ(DesktopEntries::idForPath(home.filePath("applications/notes.txt"), folders), "");
}

TEST_F(DesktopEntriesTest, InstalledApplicationsAPersonCanPick)
{
    // A second folder behind the first: what the first has shadows it, hidden or not.
    ASSERT_TRUE(QDir(home.path()).mkpath("system/applications"));
    // The order sets the precedence: the first folder wins for an identifier found in both.
    const QStringList both{folders.first(), home.filePath("system/applications")};
    struct Case
    {
        const char *file;
        const char *contents;
    };
    // Each file tests one rule. Pad is in both folders and must keep the first name; gone is
    // hidden in the first, which also suppresses the second. NoDisplay=true and the type Link keep
    // an entry out, while NoDisplay=false does not.
    for (const Case &c : {
             Case{"applications/org.example.Pad.desktop",
                  "[Desktop Entry]\nType=Application\nName=Pad\nIcon=pad\n"},
             Case{"applications/vendor/viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\n"},
             Case{"applications/helper.desktop",
                  "[Desktop Entry]\nType=Application\nName=Helper\nNoDisplay=true\n"},
             Case{"applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n"},
             Case{"applications/site.desktop",
                  "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n"},
             Case{"system/applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone Too\n"},
             Case{"system/applications/org.example.Pad.desktop",
                  "[Desktop Entry]\nType=Application\nName=Old Pad\n"},
             Case{"system/applications/shown.desktop",
                  "[Desktop Entry]\nType=Application\nName=Shown\nNoDisplay=false\n"},
         })
        write(c.file, c.contents);

    QStringList found;
    // Each entry becomes one string, such as "org.example.Pad=Pad (pad)", so that a single
    // comparison covers identifier, name and icon.
    for (const DesktopEntries::Entry &entry : DesktopEntries::installed("en_US", both))
        found << entry.id + "=" + entry.name + (entry.iconName.isEmpty() ? "" : " (" + entry.iconName + ")");
    // Sorted because this test does not check the order in which installed() returns the entries.
    found.sort();
    // The fixture's files without a Type (Editor, Tool) are no applications either.
    EXPECT_EQ(found, QStringList({"org.example.Pad=Pad (pad)", "shown=Shown", "vendor-viewer=Viewer"}))
        << found.join(", ").toStdString();
}

} // namespace
