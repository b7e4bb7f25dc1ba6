// The tray menu's shortcuts: shown and answered where the program draws the menu (an XEmbed tray),
// shown nowhere where the panel draws it and keeps the keys.
#include "Tovrik/account/AccountController.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/shell/TrayMenu.h"
#include "Tovrik/shell/Updates.h"
#include "TovrikCore/prefs/Preferences.h"

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Members are built in the order they stand: services takes the objects above it and the menu
// takes services, so moving either one up would hand over objects not yet constructed. Destruction
// runs the other way, the menu first.
struct MenuFixture
{
    QTemporaryDir dir;
    Preferences preferences{std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("preferences.json"))),
                            Preferences::Locales{{QStringLiteral("en-US")}, QStringLiteral("en")}};
    AccountController account{AccountController::Mode::unconfigured, nullptr, nullptr, std::nullopt,
                              [](const QUrl &) { return true; }};
    LoginItem loginItem{{QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("config"))}};
    AccessibilityGrant grant{true};
    Updates updates{{}};
    int settingsShown = 0;
    int quits = 0;
    // Only the closure that shows the settings is counted; the other two do nothing.
    AppServices services{preferences, account, loginItem, grant, updates, [] {}, [this] { ++settingsShown; },
                         [] {}};
    TrayMenu menu{services, [this] { ++quits; }};

    // The text has to match exactly, with the single ellipsis character of "Settings…". Null if no
    // action has that title.
    QAction *action(const QString &title) const
    {
        for (QAction *action : menu.menu()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
};

TEST(TrayMenuKeys, TheOpenMenuAnswersItsShortcuts)
{
    const struct
    {
        const char *name;
        QKeyCombination keys;
        int settingsShown;
        int quits;
    } cases[] = {
        {"Ctrl+, opens the settings", Qt::ControlModifier | Qt::Key_Comma, 1, 0},
        {"Ctrl+Q quits", Qt::ControlModifier | Qt::Key_Q, 0, 1},
        {"a plain Q does neither", QKeyCombination(Qt::Key_Q), 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case starts the counts at zero, with the menu not yet open.
        MenuFixture fixture;
        ASSERT_TRUE(fixture.action(QStringLiteral("Settings…")));
        EXPECT_EQ(fixture.action(QStringLiteral("Settings…"))->shortcut(),
                  QKeySequence(Qt::CTRL | Qt::Key_Comma));
        EXPECT_EQ(fixture.action(QStringLiteral("Quit Tovrik"))->shortcut(),
                  QKeySequence(Qt::CTRL | Qt::Key_Q));
        QMenu *menu = fixture.menu.menu();
        menu->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        // The key goes straight to the popup, so what is tested is the open menu's own handling of
        // it.
        QTest::keyClick(menu, c.keys.key(), c.keys.keyboardModifiers());
        // The choice runs from the event loop, once the menu has let go of it.
        QCoreApplication::processEvents();
        EXPECT_EQ(fixture.settingsShown, c.settingsShown);
        EXPECT_EQ(fixture.quits, c.quits);
        // A choice closes the menu: a sum of 1 means hidden. The plain Q leaves the sum at 0 and
        // the menu open.
        EXPECT_EQ(menu->isVisible(), c.quits + c.settingsShown == 0);
        // Needed for the plain Q, whose popup is still up when the case ends.
        menu->close();
    }
}

TEST(TrayMenuKeys, AMenuThePanelDrawsShowsNoShortcut)
{
    MenuFixture fixture;
    // Switched after the menu was built with its shortcuts, so they have to be taken off existing
    // actions.
    fixture.menu.setDrawnByPanel(true);
    for (QAction *action : fixture.menu.menu()->actions())
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
}

} // namespace
