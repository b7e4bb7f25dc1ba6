// The settings window as a screen reader names it, and as a reader with a larger font sees it:
// a window named by its title whose sections are named groups, and tabs whose every text is whole
// at a 14 point font, in a window the user can make larger.
#include "DesktopWait.h"
#include "SettingsHost.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

struct Tab
{
    int index;
    QString title;
    QStringList groups; // the named sections a screen reader finds on it
};

const QList<Tab> tabs = {
    {0, "General", {"Appearance", "Turn off in", "Permissions"}},
    {1, "Translate", {"Languages", "What a double tap does", "Gestures", "Translate Into Menu"}},
    {2, "Rewrite", {"What a double tap corrects", "Gestures", "Rewrite As Menu"}},
    {3, "Account", {}},
};

std::unique_ptr<SettingsHost> launch(const QStringList &arguments)
{
    QString error;
    auto host = SettingsHost::launch(arguments, &error);
    EXPECT_TRUE(host) << error.toStdString();
    return host;
}

QString tree(const Element &root)
{
    QString out;
    for (const Element &e : ScreenReader::findAll(root, [](const Element &) { return true; }))
        out += e.roleName() + " '" + e.name() + "' " + e.description() + "\n";
    return out;
}

TEST(SettingsWindowReading, AWindowNamedByItsTitleWhoseSectionsAreNamedGroups)
{
    auto host = launch({});
    ASSERT_TRUE(host);
    const Element window = ScreenReader::find(host->window(), [](const Element &e) {
        return e.roleName() == "frame" && e.name() == "Tovrik Settings";
    });
    ASSERT_TRUE(window) << tree(host->window()).toStdString();

    for (const Tab &tab : tabs) {
        SCOPED_TRACE(tab.title.toStdString());
        ASSERT_EQ(host->command("tab " + QByteArray::number(tab.index)), "ok");
        ASSERT_TRUE(waitUntil([&] { return bool(ScreenReader::named(window, tab.title, "filler")); }))
            << "the tab's scrolling content is named after it\n"
            << tree(window).toStdString();
        // No frame inside the window (a screen reader takes a frame for a window of its own), and
        // no description that says the name again.
        const QList<Element> faults = ScreenReader::findAll(window, [](const Element &e) {
            return e.roleName() == "frame" || (!e.name().isEmpty() && e.description() == e.name());
        });
        QStringList found;
        for (const Element &e : faults)
            found << e.roleName() + " '" + e.name() + "'";
        EXPECT_EQ(found, QStringList()) << tree(window).toStdString();
        for (const QString &group : tab.groups)
            EXPECT_TRUE(ScreenReader::named(window, group, "panel")) << group.toStdString() << "\n"
                                                                     << tree(window).toStdString();
    }
}

// Every tab at a 14 point font, light and dark: nothing cut (by the widgets' own font metrics),
// pictures written for a person to look at (build/settings-14pt/), and a window that grows.
TEST(SettingsWindowFit, EveryTabIsWholeAtA14PointFontAndTheWindowCanGrow)
{
    const QString folder = QStringLiteral(TOVRIK_BINARY_DIR "/settings-14pt");
    QDir().mkpath(folder);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QStringList arguments = {"--font-size", "14"};
        if (dark)
            arguments << "--dark";
        auto host = launch(arguments);
        ASSERT_TRUE(host);
        for (const Tab &tab : tabs) {
            SCOPED_TRACE(tab.title.toStdString());
            ASSERT_EQ(host->command("tab " + QByteArray::number(tab.index)), "ok");
            QByteArray clipped;
            EXPECT_TRUE(waitUntil([&] {
                clipped = host->command("clipped");
                return clipped.startsWith("clipped 0");
            })) << clipped.toStdString();
            const QString picture =
                QStringLiteral("%1/%2-%3.png").arg(folder, tab.title, dark ? "dark" : "light");
            EXPECT_EQ(host->command("screenshot " + picture.toUtf8()), "ok");
        }

        // The user makes the window larger than it opened: it takes the size.
        const QList<QByteArray> opened = host->command("size").split(' ');
        ASSERT_EQ(opened.size(), 9) << opened.join(' ').toStdString();
        const int width = opened[1].toInt() + 120, height = opened[2].toInt() + 80;
        EXPECT_GT(opened[7].toInt(), opened[4].toInt()) << "the width is fixed";
        EXPECT_GT(opened[8].toInt(), opened[5].toInt()) << "the height is fixed";
        ASSERT_EQ(host->command(QStringLiteral("resize %1 %2").arg(width).arg(height).toUtf8()), "ok");
        QByteArray now;
        EXPECT_TRUE(waitUntil([&] {
            now = host->command("size");
            return now.startsWith(QStringLiteral("size %1 %2 ").arg(width).arg(height).toUtf8());
        })) << now.toStdString();
        EXPECT_EQ(host->quit(), "");
    }
}

// The Translate tab's form has a fixed height of 620 under the tab bar, at any font; the window
// is that much and the tab bar taller.
TEST(SettingsWindowFit, TheTranslateFormIs620TallUnderTheTabBar)
{
    for (const char *points : {"10", "14"}) {
        SCOPED_TRACE(points);
        auto host = launch({"--font-size", points});
        ASSERT_TRUE(host);
        ASSERT_EQ(host->command("tab 1"), "ok");
        QByteArray form;
        EXPECT_TRUE(waitUntil([&] {
            form = host->command("form");
            return form.split(' ').value(2) == "620";
        })) << form.toStdString();
        const QList<QByteArray> window = host->command("size").split(' ');
        EXPECT_GT(window.value(2).toInt(), 620) << window.join(' ').toStdString();
        EXPECT_EQ(host->quit(), "");
    }
}

} // namespace
