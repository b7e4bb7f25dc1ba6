// The settings window as a screen-reader user meets it: every element found, read and used over
// AT-SPI in the headless session, and what it writes read back from the files it writes.
#include "DesktopWait.h"
#include "SettingsHost.h"
#include "TargetWindow.h"
#include "XTestKeys.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString joined(const QStringList &lines)
{
    return lines.join('\n');
}

std::unique_ptr<SettingsHost> launch(const QStringList &arguments = {}, const QString &dataHome = {})
{
    QString error;
    auto host = SettingsHost::launch(arguments, &error, dataHome);
    EXPECT_TRUE(host) << error.toStdString();
    return host;
}

QStringList stringList(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &item : value.toArray())
        list << item.toString();
    return list;
}

// X keycodes of the arrow down and Return keys.
constexpr unsigned downKey = 116, returnKey = 36;

void tap(XTestKeys &keys, unsigned keycode)
{
    keys.key(keycode, true);
    keys.key(keycode, false);
}

// Opens one of the window's popups as its user does: the language list of the Translate tab or the
// "Add App" menu of the General tab.
enum class Popup { languageList, addAppMenu };

bool openPopup(SettingsHost &host, Popup popup)
{
    Element opener;
    if (popup == Popup::languageList) {
        if (host.command("tab 1") != "ok")
            return false;
        waitUntil([&] {
            opener = ScreenReader::find(host.window(), [](const Element &e) {
                return e.roleName() == "combo box" && e.labelledBy() == "I mostly translate into";
            });
            return bool(opener);
        });
    } else {
        opener = host.waitFor("Add App", "push button");
    }
    return opener && opener.act() && waitUntil([&] { return host.command("popup") == "ok"; });
}

TEST(SettingsWindow, FourTabsAndTheGeneralTabAsItIsRead)
{
    auto host = launch();
    ASSERT_TRUE(host);
    const QList<Element> tabs =
        ScreenReader::findAll(host->window(), [](const Element &e) { return e.roleName() == "page tab"; });
    QStringList titles;
    for (const Element &tab : tabs)
        titles << tab.name();
    EXPECT_EQ(titles, QStringList({"General", "Translate", "Rewrite", "Account"}));

    // Not paused: no notice.
    EXPECT_FALSE(ScreenReader::named(host->window(), "Tovrik is paused"));
    // Accessibility: one element, its value, and the button that asks before switching the
    // desktop's accessibility service on. Cancel leaves it off; "Turn On" switches it on.
    Element status = host->waitFor("Accessibility");
    ASSERT_TRUE(status) << joined(host->names()).toStdString();
    EXPECT_EQ(status.description(), "Not allowed");
    Element ask = host->waitFor("Turn On Accessibility…", "push button");
    ASSERT_TRUE(ask);
    ASSERT_TRUE(ask.act());
    Element cancel = host->waitFor("Cancel", "push button");
    ASSERT_TRUE(cancel) << joined(host->names()).toStdString();
    EXPECT_TRUE(host->waitFor("Turn on accessibility for all applications?"));
    ASSERT_TRUE(cancel.act());
    EXPECT_TRUE(host->waitGone("Turn On"));
    EXPECT_EQ(host->command("trustRequests"), "switchedOn 0");
    ASSERT_TRUE(ask.act());
    Element turnOn = host->waitFor("Turn On", "push button");
    ASSERT_TRUE(turnOn) << joined(host->names()).toStdString();
    ASSERT_TRUE(turnOn.act());
    EXPECT_TRUE(host->said("requestTrust 1"));
    EXPECT_TRUE(host->waitGone("Turn On"));
    ASSERT_EQ(host->command("grant"), "ok");
    EXPECT_TRUE(waitUntil([&] {
        const Element granted = ScreenReader::named(host->window(), "Accessibility");
        return granted && granted.description() == "Allowed";
    })) << joined(host->names()).toStdString();
    EXPECT_TRUE(host->waitGone("Turn On Accessibility…"));

    // The tour and the version.
    Element welcome = host->waitFor("Welcome", "push button");
    ASSERT_TRUE(welcome.act());
    EXPECT_TRUE(host->said("showWelcome 1"));
    EXPECT_TRUE(host->waitFor("Version"));
    EXPECT_TRUE(host->waitFor("No apps. Tovrik works everywhere."));
}

// A screen reader counts an element's children and then asks for them one by one, and the window
// can change in between: the General tab's scroll bar hides when the paused notice goes. Whatever
// index a reader asks for, every element answers and the window stays up.
TEST(SettingsWindow, AReaderAskingPastTheLastChildOfAnyElementGetsNothing)
{
    auto host = launch();
    ASSERT_TRUE(host);
    ASSERT_EQ(host->command("pause"), "ok");
    ASSERT_TRUE(host->waitFor("Tovrik is paused"));
    const QStringList tabs = {"General", "Translate", "Rewrite", "Account"};
    for (int tab = 0; tab < tabs.size(); ++tab) {
        ASSERT_EQ(host->command("tab " + QByteArray::number(tab)), "ok");
        // The tab's content is a scroll area named after it, visited only while it shows.
        ASSERT_TRUE(
            waitUntil([&] { return bool(ScreenReader::named(host->window(), tabs[tab], "filler")); }));
        const QList<Element> elements =
            ScreenReader::findAll(host->window(), [](const Element &) { return true; });
        ASSERT_GT(elements.size(), 10) << tabs[tab].toStdString();
        for (const Element &element : elements) {
            const int count = element.childCount();
            for (const int index : {count, count + 5})
                EXPECT_FALSE(element.child(index))
                    << tabs[tab].toStdString() << ": " << element.roleName().toStdString() << " "
                    << element.name().toStdString() << " at " << index;
        }
        ASSERT_TRUE(ScreenReader::named(host->window(), tabs[tab], "page tab")) << "the window went away";
    }
}

// Where the X server lacks an extension, no switch helps: the button says what is missing in
// words and switches nothing on.
TEST(SettingsWindow, TurnOnAccessibilityNamesTheMissingExtensionInstead)
{
    const struct
    {
        const char *lacks;
        QStringList said;    // what the notice says
        QStringList notSaid; // what it must not
    } cases[] = {
        {"XTEST", {"XTEST"}, {"RECORD"}},
        {"RECORD", {"RECORD"}, {"XTEST"}},
        {"RECORD,XTEST", {"RECORD", "XTEST"}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lacks);
        auto host = launch({"--lacks", c.lacks});
        ASSERT_TRUE(host);
        Element ask = host->waitFor("Turn On Accessibility…", "push button");
        ASSERT_TRUE(ask && ask.act());
        Element ok = host->waitFor("OK", "push button");
        ASSERT_TRUE(ok) << joined(host->names()).toStdString();
        const QString read = joined(host->names());
        for (const QString &word : c.said)
            EXPECT_TRUE(read.contains("doesn't offer the " + word + " extension")) << read.toStdString();
        for (const QString &word : c.notSaid)
            EXPECT_FALSE(read.contains(word)) << read.toStdString();
        EXPECT_FALSE(ScreenReader::named(host->window(), "Turn On", "push button"));
        ASSERT_TRUE(ok.act());
        EXPECT_TRUE(host->waitGone("OK"));
        EXPECT_EQ(host->command("trustRequests"), "switchedOn 0");
    }
}

TEST(SettingsWindow, TheLiningIsOneGroupOfSevenAndChoosingWritesIt)
{
    auto host = launch();
    ASSERT_TRUE(host);
    Element group = host->waitFor("Lining");
    ASSERT_TRUE(group) << joined(host->names()).toStdString();
    QStringList options;
    QString checked;
    for (const Element &option : group.children()) {
        if (option.roleName() != "radio button")
            continue;
        options << option.name();
        if (option.isChecked())
            checked = option.name();
    }
    EXPECT_EQ(options, QStringList({"Navy", "Cobalt", "Black", "Oxblood", "Racing green", "Bengal stripe",
                                    "Tone on tone"}));
    EXPECT_EQ(checked, "Navy");
    Element bengal = ScreenReader::named(group, "Bengal stripe", "radio button");
    ASSERT_TRUE(bengal.act());
    EXPECT_TRUE(waitUntil([&] { return host->preferences().value("lining").toString() == "bengal"; }));
    EXPECT_TRUE(waitUntil([&] { return ScreenReader::named(group, "Bengal stripe").isChecked(); }));
}

TEST(SettingsWindow, ThePausedNoticeOnEveryTabAndResume)
{
    auto host = launch();
    ASSERT_TRUE(host);
    ASSERT_EQ(host->command("pause"), "ok");
    for (int tab = 0; tab < 4; ++tab) {
        ASSERT_EQ(host->command("tab " + QByteArray::number(tab)), "ok");
        Element notice = host->waitFor("Tovrik is paused");
        ASSERT_TRUE(notice) << tab << joined(host->names()).toStdString();
        EXPECT_EQ(notice.description(), "Double taps and holds do nothing until you resume.");
        EXPECT_TRUE(host->waitFor("Resume Tovrik", "push button")) << tab;
    }
    EXPECT_TRUE(host->preferences().value("paused").toBool());
    ASSERT_TRUE(host->waitFor("Resume Tovrik", "push button").act());
    EXPECT_TRUE(host->waitGone("Tovrik is paused"));
    EXPECT_FALSE(host->preferences().value("paused").toBool());
}

TEST(SettingsWindow, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    auto host = launch({"--executable", "/usr/bin/true"});
    ASSERT_TRUE(host);
    Element launchAtLogin = host->waitFor("Launch at login", "check box");
    ASSERT_TRUE(launchAtLogin) << joined(host->names()).toStdString();
    EXPECT_FALSE(launchAtLogin.isChecked());
    EXPECT_FALSE(QFile::exists(host->autostartEntry()));

    ASSERT_TRUE(launchAtLogin.act());
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(host->autostartEntry()); }));
    EXPECT_TRUE(waitUntil([&] { return launchAtLogin.isChecked(); }));
    EXPECT_FALSE(ScreenReader::named(host->window(), "Waiting for your approval in your desktop's settings"));

    // The desktop's startup settings switch the entry off; back in the program, the window shows
    // the approval row and the switch stays on.
    QFile entry(host->autostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();
    QString error;
    auto other = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    ASSERT_TRUE(other) << error.toStdString();
    ASSERT_TRUE(other->activate());
    // The refresh follows the program becoming active again, so it must first have seen itself
    // leave.
    ASSERT_TRUE(waitUntil([&] { return host->command("state") == "inactive"; }));
    ASSERT_EQ(host->command("activate"), "ok");
    EXPECT_TRUE(host->waitFor("Waiting for your approval in your desktop's settings"))
        << joined(host->names()).toStdString();
    EXPECT_TRUE(host->waitFor("Open Startup Applications…", "push button"));
    EXPECT_TRUE(launchAtLogin.isChecked());

    // Off: the entry goes, and with it the approval row.
    ASSERT_TRUE(launchAtLogin.act());
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(host->autostartEntry()); }));
    EXPECT_TRUE(host->waitGone("Waiting for your approval in your desktop's settings"));
    EXPECT_TRUE(waitUntil([&] { return !launchAtLogin.isChecked(); }));
}

TEST(SettingsWindow, TurnOffInAddsARunningApplicationAndRemovesItAgain)
{
    QTemporaryDir dataHome;
    ASSERT_TRUE(QDir(dataHome.path()).mkpath("applications"));
    QFile desktopFile(dataHome.filePath("applications/tovrik-qt-target.desktop"));
    ASSERT_TRUE(desktopFile.open(QIODevice::WriteOnly));
    desktopFile.write("[Desktop Entry]\nType=Application\nName=Practice Pad\nExec=false\n");
    desktopFile.close();

    QString error;
    auto target = TargetWindow::launch(TargetWindow::Toolkit::Qt, &error);
    ASSERT_TRUE(target) << error.toStdString();
    auto host = launch({}, dataHome.path());
    ASSERT_TRUE(host);

    Element add = host->waitFor("Add App", "push button");
    ASSERT_TRUE(add) << joined(host->names()).toStdString();
    // The menu is a popup, which a screen reader follows by its focus: open it, go down to the
    // first application (the target, the only one running besides the program itself, which is
    // never offered) and choose it, with the keys. The keys go where the keyboard focus is, so the
    // window holds it first; each key waits for what the one before did.
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(host->takeKeyboardFocus());
    ASSERT_TRUE(add.act());
    ASSERT_TRUE(waitUntil([&] { return host->command("popup") == "ok"; }));
    tap(keys, downKey);
    ASSERT_TRUE(waitUntil([&] { return host->command("highlighted") == "item Practice Pad"; }))
        << host->command("highlighted").toStdString();
    tap(keys, returnKey);
    EXPECT_TRUE(waitUntil([&] {
        return stringList(host->preferences().value("turnOffIn")) == QStringList{"tovrik-qt-target"};
    }));
    Element remove = host->waitFor("Remove Practice Pad", "push button");
    ASSERT_TRUE(remove) << joined(host->names()).toStdString();
    EXPECT_TRUE(host->waitFor("Practice Pad"));
    EXPECT_FALSE(ScreenReader::named(host->window(), "No apps. Tovrik works everywhere."));

    ASSERT_TRUE(remove.act());
    EXPECT_TRUE(waitUntil([&] { return stringList(host->preferences().value("turnOffIn")).isEmpty(); }));
    EXPECT_TRUE(host->waitFor("No apps. Tovrik works everywhere."));
}

TEST(SettingsWindow, QuitsAndClosesCleanlyWithAPopupOpen)
{
    const struct
    {
        const char *name;
        Popup popup;
        bool closedFirst;
    } cases[] = {
        {"language list, quit", Popup::languageList, false},
        {"language list, closed, then quit", Popup::languageList, true},
        {"Add App menu, quit", Popup::addAppMenu, false},
        {"Add App menu, closed, then quit", Popup::addAppMenu, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto host = launch();
        ASSERT_TRUE(host);
        ASSERT_TRUE(openPopup(*host, c.popup)) << joined(host->names()).toStdString();
        if (c.closedFirst) {
            ASSERT_EQ(host->command("close"), "ok");
            // The closed window takes its popup along: nothing of it is left holding the keys.
            EXPECT_TRUE(waitUntil([&] { return host->command("popup") == "failed"; }));
        }
        EXPECT_EQ(host->quit().toStdString(), "");
    }
}

} // namespace

namespace {

TEST(SettingsWindow, TheTranslateTabWritesTheLanguagesTheMenuAndTheGestures)
{
    auto host = launch();
    ASSERT_TRUE(host);
    ASSERT_EQ(host->command("tab 1"), "ok");
    Element drawing = host->waitFor("Keyboard drawing", "image");
    ASSERT_TRUE(drawing) << joined(host->names()).toStdString();
    EXPECT_EQ(drawing.description(), "left ⇧ Shift is marked");
    EXPECT_TRUE(host->waitFor("English (United States) text goes to French"))
        << joined(host->names()).toStdString();
    EXPECT_TRUE(host->waitFor("A second double tap within 10 minutes puts your original text back"));
    EXPECT_TRUE(host->waitFor("Number key 9"));
    EXPECT_FALSE(ScreenReader::named(host->window(), "Number key 10"));

    // The hold switch.
    Element hold = host->waitFor("Hold, then release, to pick a language", "check box");
    ASSERT_TRUE(hold);
    EXPECT_TRUE(hold.isChecked());
    ASSERT_TRUE(hold.act());
    EXPECT_TRUE(waitUntil(
        [&] { return stringList(host->preferences().value("actionsOff")) == QStringList{"translateInto"}; }));

    // The menu: hide one language, move another up.
    Element showGerman = host->waitFor("Show German in the menu", "check box");
    ASSERT_TRUE(showGerman) << joined(host->names()).toStdString();
    ASSERT_TRUE(showGerman.act());
    EXPECT_TRUE(waitUntil([&] {
        const QStringList menu = stringList(host->preferences().value("translateMenu"));
        return menu.size() == 8 && !menu.contains("de");
    }));
    Element moveFrench = host->waitFor("Move French up", "push button");
    ASSERT_TRUE(moveFrench);
    ASSERT_TRUE(moveFrench.act());
    EXPECT_TRUE(waitUntil([&] {
        return stringList(host->preferences().value("translateMenu")) ==
               QStringList({"en-US", "fr", "en-GB", "es", "it", "pt-BR", "pt-PT", "nl"});
    })) << joined(stringList(host->preferences().value("translateMenu"))).toStdString();
    EXPECT_FALSE(host->waitFor("Move English (United States) up", "push button").isEnabled());

    // The language picker, with the keys a screen-reader user uses.
    Element into;
    waitUntil([&] {
        into = ScreenReader::find(host->window(), [](const Element &e) {
            return e.roleName() == "combo box" && e.labelledBy() == "I mostly translate into";
        });
        return bool(into);
    });
    ASSERT_TRUE(into) << joined(host->names()).toStdString();
    EXPECT_EQ(into.name(), "French");
    // Opened, the list takes the keys: one down, and Return chooses. The keys go where the keyboard
    // focus is, so the window holds it first; each key waits for what the one before did, as a
    // screen reader says it: the list open on French, then on German.
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    ASSERT_TRUE(host->takeKeyboardFocus());
    ASSERT_TRUE(into.act());
    const auto highlighted = [&into] {
        return ScreenReader::find(
                   into, [](const Element &e) { return e.roleName() == "list item" && e.isFocused(); })
            .name();
    };
    ASSERT_TRUE(waitUntil([&] { return highlighted() == "French"; })) << highlighted().toStdString();
    tap(keys, downKey);
    ASSERT_TRUE(waitUntil([&] { return highlighted() == "German"; })) << highlighted().toStdString();
    tap(keys, returnKey);
    EXPECT_TRUE(waitUntil([&] { return host->preferences().value("secondaryLanguage").toString() == "de"; }))
        << host->preferences().value("secondaryLanguage").toString().toStdString();
    EXPECT_TRUE(waitUntil([&] { return into.name() == "German"; }));
}

TEST(SettingsWindow, TheRewriteTabWritesTheStylesMenu)
{
    auto host = launch();
    ASSERT_TRUE(host);
    ASSERT_EQ(host->command("tab 2"), "ok");
    Element drawing = host->waitFor("Keyboard drawing", "image");
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing.description(), "right ⇧ Shift is marked");
    EXPECT_TRUE(host->waitFor("Double-tap to correct the selection", "check box").isChecked());

    Element show = host->waitFor("Show Professional in the menu", "check box");
    ASSERT_TRUE(show) << joined(host->names()).toStdString();
    ASSERT_TRUE(show.act());
    EXPECT_TRUE(waitUntil([&] {
        return stringList(host->preferences().value("rewriteMenu")) ==
               QStringList({"concise", "clearer", "email"});
    }));
    EXPECT_TRUE(host->waitFor("Hidden Styles (1)"));
    // Shown again, it goes to the end.
    ASSERT_TRUE(host->waitFor("Show Professional in the menu", "check box").act());
    EXPECT_TRUE(waitUntil([&] {
        return stringList(host->preferences().value("rewriteMenu")) ==
               QStringList({"concise", "clearer", "email", "professional"});
    }));
    EXPECT_TRUE(host->waitGone("Hidden Styles (1)"));
}

} // namespace

namespace {

// Each opening makes a new window: what the user folded or unfolded in a closed one is gone with
// it, and the closed one is deleted, not kept hidden.
TEST(SettingsWindow, EachOpeningMakesANewWindowThatStartsFromThePreferences)
{
    auto host = launch();
    ASSERT_TRUE(host);
    ASSERT_EQ(host->command("tab 1"), "ok");
    Element hidden = host->waitFor("Hidden Languages (22)");
    ASSERT_TRUE(hidden) << joined(host->names()).toStdString();
    EXPECT_FALSE(ScreenReader::named(host->window(), "Show Japanese in the menu"));
    ASSERT_TRUE(hidden.act());
    ASSERT_TRUE(host->waitFor("Show Japanese in the menu", "check box"))
        << joined(host->names()).toStdString();

    ASSERT_EQ(host->command("close"), "ok");
    EXPECT_TRUE(host->said("deleted"));
    ASSERT_EQ(host->open(), 2);
    ASSERT_EQ(host->command("tab 1"), "ok");
    EXPECT_TRUE(host->waitFor("Hidden Languages (22)")) << joined(host->names()).toStdString();
    EXPECT_FALSE(ScreenReader::named(host->window(), "Show Japanese in the menu"));

    // Opened while open: the same window, to the front.
    EXPECT_EQ(host->open(), 2);
}

// The tab bar holds the focus only where the keys put it: the focus the window manager's
// activation gives it when the window opens is given up, and so is the focus it has when a tab is
// chosen without the keys (a click); a tab chosen with the arrow keys keeps it there.
TEST(SettingsWindow, TheTabBarKeepsTheFocusOnlyWhereTheKeysPutIt)
{
    constexpr unsigned tabKey = 23, rightKey = 114;
    auto host = launch();
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->takeKeyboardFocus());
    // The window itself keeps the focus, so coming back to it does not hand it to the tab bar again.
    QByteArray focus;
    EXPECT_TRUE(waitUntil([&] { return (focus = host->command("focus")) == "focus active SettingsWindow"; }))
        << focus.toStdString();

    // Tab from there reaches the tab bar, and the arrow key switches tabs there.
    XTestKeys keys;
    ASSERT_TRUE(keys.ok());
    tap(keys, tabKey);
    ASSERT_TRUE(waitUntil([&] { return (focus = host->command("focus")) == "focus active QTabBar"; }))
        << focus.toStdString();
    tap(keys, rightKey);
    ASSERT_TRUE(host->waitFor("I mostly translate into")) << joined(host->names()).toStdString();
    EXPECT_EQ(host->command("focus"), "focus active QTabBar");

    ASSERT_EQ(host->command("tab 2"), "ok");
    EXPECT_TRUE(waitUntil([&] { return (focus = host->command("focus")) == "focus active SettingsWindow"; }))
        << focus.toStdString();
}

} // namespace
