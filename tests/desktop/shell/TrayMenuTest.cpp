// The tray menu as a panel reads it: a StatusNotifierWatcher of the test's own on the session's
// private bus, the exported dbusmenu layout for each state, and a choice made through the menu's
// Event method. First the menu of the objects alone, then the real program's.
#include "Panel.h"

#include "Tovrik/account/AccountController.h"
#include "Tovrik/account/CallbackChannel.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/shell/TrayIcon.h"
#include "Tovrik/shell/Updates.h"
#include "Tovrik/updater/FakeUpdater.h"
#include "TovrikCore/account/Account.h"
#include "TovrikCore/account/MemoryCredentialStore.h"
#include "TovrikCore/app/AppVersion.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/mainroad/MainRoad.h"
#include "tests/desktop/tour/AtspiTree.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The second line of the menu in every case of the table below.
const QString kLine = QStringLiteral("Right ⇧ corrects, Left ⇧ translates");

// The shell's observable objects, as the program makes them, in a state of the test's choosing.
struct Shell
{
    enum class Server { none, developerToken, account };
    struct Setup
    {
        Server server = Server::developerToken;
        bool paused = false;
        bool accessibility = true;
        bool feed = false;
        bool updaterCanCheck = false;
        bool updateReady = false;
        // Account mode: the server's get-session reply for a stored session; none: signed out.
        std::optional<QByteArray> session;
        // Account mode, signed out: the browser opens (true) or cannot be opened (false).
        std::optional<bool> browserOpens;
    };

    // Builds the objects from the bottom up, since each takes pointers or references to earlier
    // ones. All state is set before the tray icon is made, so the first menu a panel reads can
    // already be the one the case describes.
    explicit Shell(const Setup &setup)
    {
        preferences = std::make_unique<Preferences>(
            std::make_shared<UserDefaults>(dir.filePath(QStringLiteral("preferences.json"))),
            Preferences::Locales{{QStringLiteral("en-US")}, QStringLiteral("en")});
        preferences->setIsPaused(setup.paused);
        loginItem = std::make_unique<LoginItem>(
            LoginItem::Location{QStringLiteral("/bin/sh"), dir.filePath(QStringLiteral("config"))});
        InfoDictionary info;
        if (setup.feed)
            info.insert(QStringLiteral("TovrikFeedURL"),
                        QStringLiteral("https://updates.example/appcast.xml"));
        Updates::Environment environment;
        // The updater is owned by whoever called this function; `framework` just keeps a plain
        // pointer to it so that the test can drive it.
        environment.makeUpdater = [this, canCheck = setup.updaterCanCheck](UpdaterDelegate &delegate) {
            auto updater = std::make_unique<FakeUpdater>(delegate, canCheck);
            framework = updater.get();
            return updater;
        };
        environment.hasOpenWindow = [] { return true; }; // nothing installs on its own here
        updates = std::make_unique<Updates>(info, environment);
        // Needs the updater to have been made by the constructor above. The one case that sets
        // updateReady also sets a feed.
        if (setup.updateReady)
            framework->offerReadyUpdate([] {});
        grant = std::make_unique<AccessibilityGrant>(setup.accessibility);

        const QUrl server(QStringLiteral("https://tovrik.example/"));
        AccountController::Mode mode = AccountController::Mode::unconfigured;
        if (setup.server == Server::developerToken)
            mode = AccountController::Mode::developerToken;
        if (setup.server == Server::account) {
            mode = AccountController::Mode::account;
            auto store = std::make_shared<MemoryCredentialStore>();
            // The session has to be in the store before the controller starts, because that is
            // when a stored sign-in is picked up.
            if (setup.session)
                QCoro::waitFor(store->save(QStringLiteral("session-1")));
            // Without a session the reply is an empty JSON object, which names no user.
            const QByteArray reply = setup.session.value_or("{}");
            // Stands in for the network: whatever the request, the answer is status 200 with the
            // same body.
            account = std::make_unique<Account>(
                server, store,
                [reply](HttpRequest) -> QCoro::Task<std::expected<HttpResponse, NetworkError>> {
                    HttpResponse response;
                    response.status = 200;
                    response.body = reply;
                    co_return response;
                });
            // The function's result tells the sign-in whether the browser opened. With true
            // nothing ever comes back through the channel, so the sign-in stays waiting; with
            // false it fails.
            session = std::make_unique<SignInSession>(
                channel, [opens = setup.browserOpens.value_or(true)](const QUrl &) { return opens; },
                Scheduler::system());
        }
        // Outside account mode both pointers are null, and without a server the address is absent
        // too.
        controller = std::make_unique<AccountController>(
            mode, account.get(), session.get(),
            setup.server == Server::none ? std::nullopt : std::optional<QUrl>(server),
            [](const QUrl &) { return true; });
        // Waits for the start to finish, so that the signed-in or signed-out state is settled
        // before a sign-in begins or the tray is built.
        if (account)
            QCoro::waitFor(controller->start());
        // This asks whether the option was set, not whether it is true: unset starts no sign-in,
        // true leaves one waiting, false leads to a failed one.
        if (setup.browserOpens)
            controller->signIn();

        // The services hold references to the members of this object. The callbacks only count, so
        // a test can see that a menu choice arrived without a system prompt or a window.
        services = std::make_unique<AppServices>(AppServices{*preferences, *controller, *loginItem, *grant,
                                                             *updates, [this] { ++trustRequests; },
                                                             [this] { ++settingsShown; }, [] {}});
        // Quitting is counted as well; really quitting would end the test process, which is also
        // the program here.
        tray = std::make_unique<TrayIcon>(*services, [this] { ++quits; });
        tray->show();
    }

    // Members are destroyed in reverse order, so the tray goes first, then the services and the
    // objects they refer to, and the directory with the preferences file last. Keep a new member
    // above whatever uses it.
    QTemporaryDir dir;
    CallbackChannel channel;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<LoginItem> loginItem;
    FakeUpdater *framework = nullptr;
    std::unique_ptr<Updates> updates;
    std::unique_ptr<AccessibilityGrant> grant;
    std::unique_ptr<Account> account;
    std::unique_ptr<SignInSession> session;
    std::unique_ptr<AccountController> controller;
    std::unique_ptr<AppServices> services;
    std::unique_ptr<TrayIcon> tray;
    int trustRequests = 0;
    int settingsShown = 0;
    int quits = 0;
};

// One panel serves all cases, while each case makes its own Shell and destroys it at the end of
// its round. The item and the panel live in the same process, so the D-Bus reads depend on the
// event loop running while they wait.
TEST(TrayMenu, ThePanelReadsTheMenuOfEachState)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    const QString title = AppVersion::current().fullName();
    const QString settings = QStringLiteral("Settings…");
    const QString quit = QStringLiteral("Quit Tovrik");
    using Server = Shell::Server;
    // The first two lines, and the third outside account mode, are written here without brackets;
    // the loop adds them. Other disabled entries, such as "[Check for Updates…]", carry theirs
    // already.
    const struct
    {
        const char *name;
        Shell::Setup setup;
        QStringList outline; // disabled entries in brackets, separators as ---
    } cases[] = {
        {"developer token, running, no feed",
         {},
         {title, kLine, "Developer token, no account", "Pause Tovrik", "---", settings, quit}},
        {"no server, paused, accessibility missing, a feed that cannot check",
         {.server = Server::none, .paused = true, .accessibility = false, .feed = true},
         {title, kLine, "No model configured", "Allow Accessibility Access…", "Resume Tovrik", "---",
          "[Check for Updates…]", settings, quit}},
        {"a feed whose updater can check",
         {.feed = true, .updaterCanCheck = true},
         {title, kLine, "Developer token, no account", "Pause Tovrik", "---", "Check for Updates…", settings,
          quit}},
        {"an update waiting while the updater cannot check",
         {.feed = true, .updateReady = true},
         {title, kLine, "Developer token, no account", "Pause Tovrik", "---", "Check for Updates…", settings,
          quit}},
        {"signed out",
         {.server = Server::account},
         {title, kLine, "[Not signed in]", "Sign In…", "Pause Tovrik", "---", settings, quit}},
        {"signed out while a sign-in waits for the browser",
         {.server = Server::account, .browserOpens = true},
         {title, kLine, "[Not signed in]", "Cancel Sign-In", "Pause Tovrik", "---", settings, quit}},
        {"signed out after a failed sign-in",
         {.server = Server::account, .browserOpens = false},
         {title, kLine, "[Not signed in]", "[Sign-in didn't finish. Try again.]", "Sign In…", "Pause Tovrik",
          "---", settings, quit}},
        {"signed in",
         {.server = Server::account, .session = R"({"user":{"email":"ana@example.com","access":"user"}})"},
         {title, kLine, "[Signed in as ana@example.com]", "Pause Tovrik", "---", settings, quit}},
        {"signed in without an access level",
         {.server = Server::account, .session = R"({"user":{"email":"ana@example.com"}})"},
         {title, kLine, "[Signed in as ana@example.com]", "Pause Tovrik", "---", settings, quit}},
        {"signed in, the server could not tell the email",
         {.server = Server::account, .session = R"({"user":{"access":"tester"}})"},
         {title, kLine, "[Signed in as an unknown email]", "Pause Tovrik", "---", settings, quit}},
        {"on the waitlist",
         {.server = Server::account,
          .session = R"({"user":{"email":"ana@example.com","access":"waitlist"}})"},
         {title, kLine, "[On the waitlist]", "Pause Tovrik", "---", settings, quit}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell(c.setup);
        // An unset optional does not equal false, so only the failed sign-in case waits here. The
        // failure has to be recorded before the menu can show its line.
        if (c.setup.browserOpens == false)
            waitUntil([&] { return shell.controller->failure().has_value(); }, 10000);
        // The panel still lists the items of earlier cases, so a list that is not empty proves
        // nothing. The wait is for a newest item that differs from the one read here.
        const QString item = panel.item();
        ASSERT_TRUE(waitUntil([&] { return panel.item() != item && !panel.item().isEmpty(); }, 40000))
            << "no item registered";
        QStringList expected;
        for (const QString &line : c.outline)
            expected << line;
        // The first two lines and the account lines are text: never chosen.
        expected[0] = QLatin1Char('[') + expected[0] + QLatin1Char(']');
        expected[1] = QLatin1Char('[') + expected[1] + QLatin1Char(']');
        // Account cases have their brackets in the table; adding them again would look for "[[Not
        // signed in]]". For the developer token, "Developer token, no account" becomes "[Developer
        // token, no account]".
        if (c.setup.server != Server::account)
            expected[2] = QLatin1Char('[') + expected[2] + QLatin1Char(']');
        // The whole list is compared, so a wrong order or an extra entry fails as much as a
        // missing one. The menu may pass through other states first, which is why this polls. The
        // texts after it are read only on failure.
        EXPECT_TRUE(panel.waitForOutline([&](const QStringList &now) { return now == expected; }))
            << "read: " << panel.outline().join(QStringLiteral(" | ")).toStdString()
            << "\nwanted: " << expected.join(QStringLiteral(" | ")).toStdString();
    }
}

// Follows the loop in both directions: a click in the panel has to reach the program's callbacks
// and preferences, and a changed value has to show up in the menu the panel reads next.
TEST(TrayMenu, ItemsActAndTheMenuFollowsTheValues)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    Shell shell({.accessibility = false});
    ASSERT_TRUE(panel.waitForItem());
    // The label is captured by value because the returned function is used after this call has
    // ended.
    const auto has = [](const QString &label) {
        return [label](const QStringList &outline) { return outline.contains(label); };
    };
    // Also makes sure the menu is readable: with an empty one the loop below would check nothing
    // and pass.
    ASSERT_TRUE(panel.waitForOutline(has(QStringLiteral("Allow Accessibility Access…"))));

    // The pictures a panel shows. The panel draws the menu and keeps the keys pressed in it, so
    // no entry shows a shortcut that would do nothing there.
    for (const Panel::Entry &entry : panel.menu()) {
        EXPECT_TRUE(entry.shortcut.isEmpty())
            << entry.label.toStdString() << ": " << entry.shortcut.join(QLatin1Char('+')).toStdString();
        if (entry.label == QStringLiteral("Pause Tovrik") ||
            entry.label == QStringLiteral("Allow Accessibility Access…"))
            EXPECT_TRUE(entry.hasIcon) << entry.label.toStdString();
    }

    // A click returns once the event is answered, so its effect is awaited on its own, here and
    // for the clicks below.
    EXPECT_TRUE(panel.click(QStringLiteral("Allow Accessibility Access…")));
    EXPECT_TRUE(waitUntil([&] { return shell.trustRequests == 1; }));
    // The callback only counted the request, so the test grants the access itself. The entry then
    // has to go without another click.
    shell.grant->setHasAccessibility(true);
    EXPECT_TRUE(panel.waitForOutline([](const QStringList &outline) {
        return !outline.contains(QStringLiteral("Allow Accessibility Access…"));
    }));

    EXPECT_TRUE(panel.click(QStringLiteral("Settings…")));
    EXPECT_TRUE(waitUntil([&] { return shell.settingsShown == 1; }));
    EXPECT_TRUE(panel.click(QStringLiteral("Pause Tovrik")));
    EXPECT_TRUE(waitUntil([&] { return shell.preferences->isPaused(); }));
    EXPECT_TRUE(panel.waitForOutline(has(QStringLiteral("Resume Tovrik"))));
    // Read without a wait of its own, after the menu has already turned to "Resume Tovrik".
    EXPECT_EQ(panel.toolTipTitle(), QStringLiteral("Tovrik, paused"));
    EXPECT_TRUE(panel.click(QStringLiteral("Quit Tovrik")));
    EXPECT_TRUE(waitUntil([&] { return shell.quits == 1; }));
}

// A sign-in abandoned in the browser would otherwise hold "Sign In…" back for ten minutes.
TEST(TrayMenu, CancelSignInEndsTheWaitingSignInAndOffersSignInAgain)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    // The browser counts as opened but nobody finishes the sign-in, so it is still waiting when
    // the menu is read.
    Shell shell({.server = Shell::Server::account, .browserOpens = true});
    ASSERT_TRUE(panel.waitForItem());
    const QString cancel = QStringLiteral("Cancel Sign-In");
    ASSERT_TRUE(panel.waitForOutline([&](const QStringList &outline) { return outline.contains(cancel); }))
        << panel.outline().join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(panel.click(cancel));
    // "Sign In…" usable again, with no failure line: a cancel is no failure.
    EXPECT_TRUE(panel.waitForOutline([&](const QStringList &outline) {
        // "Sign In…" has to come directly after "[Not signed in]", as 2 and 3 in the list. A
        // failure line between them would move it to 4 and the check would not hold. If "[Not
        // signed in]" were missing, its index of -1 would give 0, which is the title's place.
        return outline.contains(QStringLiteral("Sign In…")) && !outline.contains(cancel) &&
               outline.indexOf(QStringLiteral("[Not signed in]")) + 1 ==
                   outline.indexOf(QStringLiteral("Sign In…"));
    })) << panel.outline().join(QStringLiteral(" | ")).toStdString();
    // The menu alone could be right by chance, so the controller is asked as well: no sign-in
    // running and no failure stored.
    EXPECT_FALSE(shell.controller->isSigningIn());
    EXPECT_EQ(shell.controller->failure(), std::nullopt);
}

// The slash as the panel gets it: a point on the slash outside the square, and one in the
// channel cleared beside it, in the largest pixmap.
bool hasSlash(const QImage &icon)
{
    // The points are given on an 18 x 18 grid and scaled to the pixmap's size. At 36 pixels the
    // scale is 2, so (2, 16) is read at (4, 32) and (6.5, 13) at (13, 26).
    const qreal scale = icon.width() / 18.0;
    const auto alpha = [&](qreal x, qreal y) { return qAlpha(icon.pixel(int(x * scale), int(y * scale))); };
    return alpha(2.0, 16.0) == 255 && alpha(6.5, 13.0) == 0;
}

// Not simply the opposite of hasSlash(): both points have to be exactly reversed. An icon that is
// transparent at both points satisfies neither function, so a blank picture cannot pass for either
// state.
bool hasNoSlash(const QImage &icon)
{
    const qreal scale = icon.width() / 18.0;
    const auto alpha = [&](qreal x, qreal y) { return qAlpha(icon.pixel(int(x * scale), int(y * scale))); };
    return alpha(2.0, 16.0) == 0 && alpha(6.5, 13.0) == 255;
}

// Gives an empty object when the file is missing or does not parse, so a poll can call it before
// the program has written anything.
QJsonObject readPreferences(const QProcessEnvironment &environment)
{
    QFile file(environment.value(QStringLiteral("XDG_CONFIG_HOME")) +
               QStringLiteral("/app.tovrik.Tovrik/preferences.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Runs the real program as a process of its own, so its state is visible only from outside:
// through the panel, the preferences file and the log. Pausing and resuming go through the menu
// first, then a pause comes in through the file.
TEST(TrayMenu, ChoosingPauseInTheRunningProgramWritesItAndSlashesTheIcon)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    QString error;
    // The panel has to be up before the program starts, so that there is a watcher for its tray
    // icon to register with.
    auto road = MainRoad::start({}, &error);
    ASSERT_TRUE(road) << error.toStdString();
    ASSERT_TRUE(panel.waitForItem()) << road->programLog().toStdString();
    ASSERT_TRUE(panel.waitForOutline([](const QStringList &outline) {
        return outline.contains(QStringLiteral("Pause Tovrik"));
    })) << panel.outline().join(QStringLiteral(" | ")).toStdString();
    // The state before any choice is checked first; otherwise the later checks for a slash and a
    // paused tooltip could not show a change.
    EXPECT_TRUE(panel.outline().contains(QStringLiteral("[Developer token, no account]")));
    EXPECT_FALSE(panel.outline().contains(QStringLiteral("Allow Accessibility Access…")));
    EXPECT_TRUE(hasNoSlash(panel.icon()));
    EXPECT_EQ(panel.toolTipTitle(), QStringLiteral("Tovrik"));

    ASSERT_TRUE(panel.click(QStringLiteral("Pause Tovrik")));
    // The program runs with its own configuration directory, so the file has to be looked up in
    // its environment and not in the test's.
    const QProcessEnvironment environment = road->programEnvironment();
    EXPECT_TRUE(waitUntil([&] {
        return readPreferences(environment).value(QStringLiteral("paused")).toBool();
    })) << QJsonDocument(readPreferences(environment)).toJson().toStdString();
    EXPECT_TRUE(panel.waitForOutline(
        [](const QStringList &outline) { return outline.contains(QStringLiteral("Resume Tovrik")); }));
    QImage icon;
    // The picture is assigned inside the condition, so the last one read is still there for the
    // failure message; a width of 0 means no pixmap came.
    EXPECT_TRUE(waitUntil([&] { return hasSlash(icon = panel.icon()); }, 10000)) << icon.width();
    EXPECT_EQ(panel.toolTipTitle(), QStringLiteral("Tovrik, paused"));

    ASSERT_TRUE(panel.click(QStringLiteral("Resume Tovrik")));
    // Compares with false instead of using toBool(): a missing value would also convert to false,
    // but it does not equal false, so the wait goes on until the program has really written it.
    EXPECT_TRUE(
        waitUntil([&] { return readPreferences(environment).value(QStringLiteral("paused")) == false; }));
    EXPECT_TRUE(waitUntil([&] { return hasNoSlash(icon = panel.icon()); }, 10000));

    // Another program pauses it through the file (a second copy, a sync tool): the panel follows.
    QJsonObject theirs = readPreferences(environment);
    theirs.insert(QStringLiteral("paused"), true);
    const QString file = environment.value(QStringLiteral("XDG_CONFIG_HOME")) +
                         QStringLiteral("/app.tovrik.Tovrik/preferences.json");
    {
        // Written beside the real file and then moved over it, so the program finds either the old
        // content or the new, never half of it. The block closes the file, and so flushes it,
        // before the rename.
        QFile next(file + QStringLiteral(".new"));
        ASSERT_TRUE(next.open(QIODevice::WriteOnly));
        next.write(QJsonDocument(theirs).toJson());
    }
    // QFile::rename() refuses to replace an existing file; std::rename() replaces it in one step
    // here.
    ASSERT_EQ(std::rename(QFile::encodeName(file + QStringLiteral(".new")).constData(),
                          QFile::encodeName(file).constData()),
              0);
    // Nothing was clicked this time, so the entry can change only if the program noticed the new
    // file.
    EXPECT_TRUE(panel.waitForOutline([](const QStringList &outline) {
        return outline.contains(QStringLiteral("Resume Tovrik"));
    })) << road->programLog().toStdString();
    EXPECT_TRUE(waitUntil([&] { return hasSlash(icon = panel.icon()); }, 10000));
}

} // namespace

namespace {

// Sets the property through the gdbus tool and waits for it to end. A tool that cannot start or
// crashes gives a negative code, so it counts as a failure like any other nonzero exit.
bool setAccessibilityBus(bool enabled)
{
    return QProcess::execute(QStringLiteral("gdbus"),
                             {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
                              QStringLiteral("org.a11y.Bus"), QStringLiteral("-o"),
                              QStringLiteral("/org/a11y/bus"), QStringLiteral("-m"),
                              QStringLiteral("org.freedesktop.DBus.Properties.Set"),
                              QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                              enabled ? QStringLiteral("<true>") : QStringLiteral("<false>")}) == 0;
}

// Answers the program's question before the accessibility bus is switched on, as its user does
// (the program reaches the screen reader even while the bus is off); false when none came.
bool answerTurnOn(const MainRoad &road)
{
    std::unique_ptr<AtspiTree> tree;
    // The tree is fetched anew on each poll, since the question may appear at any time and the
    // program may have no tree yet. The last one is kept, and the button is pressed in the same
    // tree it was found in.
    const bool asked = waitUntil([&] {
        tree = AtspiTree::forProcess(road.programPid());
        return tree && tree->has(QStringLiteral("push button"), QStringLiteral("Turn On"));
    });
    // When the wait ran out the tree may be null; `asked` is tested first so that it is not used.
    return asked && tree->press(QStringLiteral("push button"), QStringLiteral("Turn On"));
}

bool accessibilityBusEnabled()
{
    QProcess gdbus;
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("-d"),
                 QStringLiteral("org.a11y.Bus"), QStringLiteral("-o"), QStringLiteral("/org/a11y/bus"),
                 QStringLiteral("-m"), QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                 QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")});
    // The printed reply is searched for the word "true". The result is false as well when gdbus
    // does not start or does not finish in time.
    return gdbus.waitForFinished() && gdbus.readAllStandardOutput().contains("true");
}

// With the accessibility bus switched off on a first run, the program asks nothing by itself and
// waits; "Allow Accessibility Access…" asks the user, and only the answer switches the bus on; the
// poll then starts the key tap, and the item goes away.
TEST(TrayMenu, AllowingAccessibilityFromTheMenuStartsTheKeyTap)
{
    Panel panel;
    ASSERT_TRUE(panel.ok());
    // Has to come before the program starts, so that it finds the bus off from its first look.
    ASSERT_TRUE(setAccessibilityBus(false));
    MainRoad::Options options;
    // The key tap can start only after the answer given further down, so the start must not wait
    // for it.
    options.waitForKeyTap = false;
    options.firstStart = true; // the tour, still to come, would ask; the program does not
    QString error;
    auto road = MainRoad::start(options, &error);
    ASSERT_TRUE(road) << error.toStdString();
    ASSERT_TRUE(panel.waitForItem());
    const QString allow = QStringLiteral("Allow Accessibility Access…");
    ASSERT_TRUE(panel.waitForOutline([&](const QStringList &outline) { return outline.contains(allow); }))
        << panel.outline().join(QStringLiteral(" | ")).toStdString();
    // The first message shows that the program got as far as asking for the tap; the second must
    // be absent, or the rest of the test would prove nothing about the menu entry.
    EXPECT_TRUE(road->programLog().contains(QStringLiteral("waiting for the desktop to allow the key tap")));
    EXPECT_FALSE(road->programLog().contains(QStringLiteral("key tap started")));

    ASSERT_TRUE(panel.click(allow));
    std::unique_ptr<AtspiTree> tree;
    // Waits for the question here, although answerTurnOn() does so too, to get a moment between
    // question and answer in which the bus can be checked.
    ASSERT_TRUE(waitUntil([&] {
        tree = AtspiTree::forProcess(road->programPid());
        return tree && tree->has(QStringLiteral("push button"), QStringLiteral("Turn On"));
    })) << road->programLog().toStdString();
    EXPECT_FALSE(accessibilityBusEnabled()); // nothing switched on before the answer
    ASSERT_TRUE(answerTurnOn(*road));
    EXPECT_TRUE(road->waitForLog(QStringLiteral("key tap started"))) << road->programLog().toStdString();
    // The log line alone does not show that the menu followed, so the entry's removal is awaited
    // separately.
    EXPECT_TRUE(panel.waitForOutline([&](const QStringList &outline) { return !outline.contains(allow); }))
        << panel.outline().join(QStringLiteral(" | ")).toStdString();
}

} // namespace

namespace {

// A later run (the tour was seen) asks its user by itself, and the poll starts the tap once the
// answer has switched the bus on.
TEST(TrayMenu, ALaterRunAsksTheDesktopForAccessibilityItself)
{
    // The bus is switched off again because an earlier test on the same session may have left it
    // on. No panel is made: the question comes without a menu choice, and the log shows the rest.
    ASSERT_TRUE(setAccessibilityBus(false));
    MainRoad::Options options;
    // This preference makes the start count as a later run, in contrast to firstStart in the test
    // before.
    options.preferences = QJsonObject{{QStringLiteral("welcomeSeen"), true}};
    QString error;
    options.waitForKeyTap = false;
    auto road = MainRoad::start(options, &error);
    ASSERT_TRUE(road) << error.toStdString();
    // Nothing is clicked before this, so a "Turn On" button can only come from the program asking
    // on its own.
    ASSERT_TRUE(answerTurnOn(*road)) << road->programLog().toStdString();
    ASSERT_TRUE(road->waitForLog(QStringLiteral("key tap started"))) << road->programLog().toStdString();
    // One copy of the log is used for all the checks, so the positions compared belong to the same
    // text.
    const QString log = road->programLog();
    EXPECT_LT(log.indexOf(QStringLiteral("waiting for the desktop to allow the key tap")),
              log.indexOf(QStringLiteral("key tap started")))
        << log.toStdString();
    // indexOf() gives -1 for a missing text, and -1 is less than any position found. Without this
    // check the comparison above would pass even if the program had never waited.
    EXPECT_GE(log.indexOf(QStringLiteral("waiting for the desktop to allow the key tap")), 0)
        << log.toStdString();
}

} // namespace
