/*
 * Checks when an update is looked for, held ready and installed, with fakes for the updater
 * framework, the idle time and the away notifications. The fixture builds an Updates over its own
 * fakes and flags and keeps a pointer to the fake updater, through whose delegate the tests speak
 * as the framework would. A ready update hands over an install closure, which the tests count. A
 * tick, an away notification or the menu can then call it, until an abort or the end of the cycle
 * ends the wait. An Updates has to be made before an update is offered, since the offer goes
 * through that pointer.
 */
#include "Tovrik/shell/Updates.h"
#include "Tovrik/desktop/fake/FakeAwayNotifications.h"
#include "Tovrik/desktop/fake/FakeIdleTime.h"
#include "Tovrik/updater/FakeUpdater.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Action = ClientMetricEvent::UpdaterAction;
using Outcome = ClientMetricEvent::UpdaterOutcome;
using Name = AwayNotifications::Name;

class UpdatesTest : public ::testing::Test
{
protected:
    // The result uses the fixture's fakes and flags by pointer and by captured this, so it must
    // not outlive the fixture. The tests hold it in a local variable.
    std::unique_ptr<Updates> make(const InfoDictionary &info = {
                                      {"TovrikFeedURL", "https://u.example/appcast.xml"}})
    {
        Updates::Environment environment;
        environment.makeUpdater = [this](UpdaterDelegate &delegate) {
            auto updater = std::make_unique<FakeUpdater>(delegate);
            // Only borrowed: the unique_ptr returned below carries the ownership, and a later call
            // to make() with a usable feed replaces this pointer.
            framework = updater.get();
            return updater;
        };
        environment.idleTime = &idle;
        environment.away = &away;
        environment.hasOpenWindow = [this] { return windowOpen; };
        auto updates = std::make_unique<Updates>(info, environment);
        // These two are set once the object exists, so events recorded during construction would
        // not reach the list.
        updates->isBusy = [this] { return busy; };
        updates->recordEvent = [this](const ClientMetricEvent &event) { events.push_back(event); };
        return updates;
    }

    // The framework's will-install-on-quit moment; returns whether the delegate took charge.
    bool ready(const QString &version = "1.0.1")
    {
        return framework->offerReadyUpdate([this] { ++installs; }, version);
    }

    static ClientMetricEvent event(Action action, Outcome outcome)
    {
        return ClientMetricEvent::updater(action, outcome);
    }

    FakeUpdater *framework = nullptr;
    FakeIdleTime idle;
    FakeAwayNotifications away;
    bool windowOpen = false;
    bool busy = false;
    int installs = 0;
    std::vector<ClientMetricEvent> events;
};

TEST_F(UpdatesTest, WithoutAFeedURLThereIsNoUpdater)
{
    // A missing key, an empty text and a value that is not text are all treated as having no feed.
    const InfoDictionary infos[] = {
        InfoDictionary{},
        InfoDictionary{{"TovrikFeedURL", ""}},
        InfoDictionary{{"TovrikFeedURL", 42}},
    };
    for (const InfoDictionary &info : infos) {
        // Cleared so that the null check below speaks for this round alone.
        framework = nullptr;
        const auto updates = make(info);
        EXPECT_FALSE(updates->isAvailable());
        EXPECT_EQ(framework, nullptr);
        updates->checkForUpdates(); // nothing to ask, nothing happens
    }
    EXPECT_TRUE(events.empty());
}

TEST_F(UpdatesTest, AFrameworkThatCannotRunHereMeansNoUpdater)
{
    Updates::Environment environment;
    // Here the feed is valid and the factory gives null, so having a feed address alone does not
    // make updates available.
    environment.makeUpdater = [](UpdaterDelegate &) { return std::unique_ptr<UpdaterController>(); };
    Updates updates({{"TovrikFeedURL", "https://u.example/appcast.xml"}}, environment);
    EXPECT_FALSE(updates.isAvailable());
}

TEST_F(UpdatesTest, StartsTheUpdaterAndMirrorsItsCanCheck)
{
    const auto updates = make({{"TovrikFeedURL", "  https://u.example/a.xml"}});
    ASSERT_TRUE(updates->isAvailable());
    EXPECT_EQ(framework->starts, 1);
    EXPECT_EQ(framework->delegate.feedURLString(), "  https://u.example/a.xml") << "taken as written";
    EXPECT_TRUE(updates->updaterCanCheck()) << "the value at once";

    QSignalSpy spy(updates.get(), &Updates::updaterCanCheckChanged);
    framework->setCanCheck(false);
    framework->setCanCheck(false);
    EXPECT_FALSE(updates->updaterCanCheck());
    EXPECT_EQ(spy.count(), 1) << "an equal value does not notify";
}

TEST_F(UpdatesTest, RecordsEachOutcomeOfACycle)
{
    const auto updates = make();
    UpdaterDelegate &feed = framework->delegate;
    // Five calls leave four events: the offer in ready() counts as downloaded, and a cycle that
    // ends without an error adds nothing.
    feed.didNotFindUpdate();
    feed.didFindValidUpdate({});
    ready();
    feed.willInstallUpdate({});
    feed.didFinishUpdateCycle(std::nullopt);
    EXPECT_EQ(
        events,
        (std::vector{event(Action::check, Outcome::upToDate), event(Action::check, Outcome::available),
                     event(Action::check, Outcome::downloaded), event(Action::install, Outcome::installed)}));
}

TEST_F(UpdatesTest, AbortsRecordAnErrorExceptNoUpdateAndCancelledInTheFrameworksDomain)
{
    const auto updates = make();
    UpdaterDelegate &feed = framework->delegate;
    const QString ours = UpdaterError::frameworkDomain;
    feed.didAbortWithError({ours, UpdaterError::noUpdate, "no update"});
    feed.didAbortWithError({ours, UpdaterError::cancelledByUser, "cancelled by the user"});
    EXPECT_TRUE(events.empty());
    // The same two codes from another domain are real errors: it takes domain and code together to
    // keep an abort quiet. With the bad signature that makes three.
    feed.didAbortWithError({"org.example.other", UpdaterError::noUpdate, {}});
    feed.didAbortWithError({"org.example.other", UpdaterError::cancelledByUser, {}});
    feed.didAbortWithError({ours, UpdaterError::badSignature, {}});
    EXPECT_EQ(events, std::vector<ClientMetricEvent>(3, event(Action::check, Outcome::error)));

    // While an update waits an error belongs to its installation, and every abort ends the wait.
    events.clear();
    ready();
    // The offer itself records downloaded; dropping it leaves only what the abort records.
    events.clear();
    feed.didAbortWithError({ours, UpdaterError::installFailed, {}});
    EXPECT_EQ(events, std::vector{event(Action::install, Outcome::error)});
    EXPECT_FALSE(updates->isUpdateReady());
    ready();
    events.clear();
    feed.didAbortWithError({ours, UpdaterError::cancelledByUser, {}});
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(updates->isUpdateReady()) << "a quiet abort still ends the wait";
    EXPECT_EQ(updates->tick(), nullptr);
}

TEST_F(UpdatesTest, WithoutAnOwnerTheFeedDeclinesTheInstallMoment)
{
    // A feed on its own has no closures set, so it must cope with each being absent. False tells
    // the framework that nobody took charge of the installation.
    Updates::Feed feed("https://u.example/a.xml");
    EXPECT_FALSE(feed.willInstallUpdateOnQuit({}, [] {}));
    feed.didAbortWithError({}); // no closures: nothing to call
}

TEST_F(UpdatesTest, ReadyStartsOneTickAndFourObserversAndTheCycleEndRemovesThem)
{
    const auto updates = make();
    QSignalSpy readySpy(updates.get(), &Updates::isUpdateReadyChanged);
    ASSERT_TRUE(ready());
    EXPECT_TRUE(updates->isUpdateReady());
    ASSERT_NE(updates->tick(), nullptr);
    EXPECT_TRUE(updates->tick()->isActive());
    // In milliseconds, so one look a minute.
    EXPECT_EQ(updates->tick()->interval(), 60000);
    EXPECT_EQ(away.added, (std::vector{Name::displaysSlept, Name::sessionResignedActive, Name::screenLocked,
                                       Name::screenSaverStarted}));

    // A second ready callback renews only the install closure.
    const QTimer *firstTick = updates->tick();
    int laterInstalls = 0;
    // Goes to the delegate directly, because ready() would pass the closure that counts in
    // installs.
    ASSERT_TRUE(framework->delegate.willInstallUpdateOnQuit({}, [&] { ++laterInstalls; }));
    EXPECT_EQ(updates->tick(), firstTick);
    EXPECT_EQ(away.added.size(), 4u);
    EXPECT_EQ(away.observerCount(), 4u);
    EXPECT_EQ(readySpy.count(), 1);
    idle.seconds = 600;
    // The moment carries the idle seconds with it; 600 is the smallest value that installs.
    updates->installIfAway(UpdateInstallMoment::tick(600));
    EXPECT_EQ(installs, 0);
    EXPECT_EQ(laterInstalls, 1) << "the newest closure installs";

    framework->delegate.didFinishUpdateCycle(std::nullopt);
    EXPECT_FALSE(updates->isUpdateReady());
    EXPECT_EQ(updates->tick(), nullptr);
    EXPECT_EQ(away.observerCount(), 0u);
    EXPECT_EQ(away.removed, away.added) << "removed in the order they were added";
    away.post(Name::screenLocked);
    // With the wait over, neither a notification nor a direct call reaches the old closure.
    updates->installIfAway(UpdateInstallMoment::away());
    EXPECT_EQ(laterInstalls, 1) << "nothing waits any more";
}

TEST_F(UpdatesTest, TheTickInstallsAfterTenIdleMinutes)
{
    const auto updates = make();
    ready();
    // The expected numbers are running totals. 599 is a second short and an unknown idle time does
    // not count as idle; 600 installs. Nothing has ended the wait by then, so 5000 calls the
    // closure again and the total is 2.
    for (const auto &[seconds, expected] : std::vector<std::pair<std::optional<double>, int>>{
             {599.0, 0}, {std::nullopt, 0}, {600.0, 1}, {5000.0, 2}}) {
        idle.seconds = seconds;
        // Fires the timer's signal by name instead of waiting a minute. The cast is needed because
        // tick() hands out a const pointer.
        QMetaObject::invokeMethod(const_cast<QTimer *>(updates->tick()), "timeout", Qt::DirectConnection);
        EXPECT_EQ(installs, expected) << (seconds ? *seconds : -1);
    }
}

TEST_F(UpdatesTest, EachAwayNotificationInstallsAtOnceWhateverTheIdleTime)
{
    for (const Name name :
         {Name::displaysSlept, Name::sessionResignedActive, Name::screenLocked, Name::screenSaverStarted}) {
        installs = 0;
        const auto updates = make();
        ready();
        // Zero idle seconds would never satisfy the tick, so an install here can only come from
        // the notification.
        idle.seconds = 0;
        away.post(name);
        EXPECT_EQ(installs, 1) << int(name);
        // Ends the wait, which takes this round's observers off the shared fake before the next
        // name is tried.
        framework->delegate.didFinishUpdateCycle(std::nullopt);
    }
}

TEST_F(UpdatesTest, BusyOrAnOpenWindowBlocksTheAutomaticInstallUntilItEnds)
{
    const auto updates = make();
    ready();
    busy = true;
    away.post(Name::screenLocked);
    // 9999 is far above the 600 needed, so being busy is the only thing holding this one back.
    updates->installIfAway(UpdateInstallMoment::tick(9999));
    EXPECT_EQ(installs, 0);
    busy = false;
    windowOpen = true;
    // Ending the busy state installs nothing by itself, and here the open window blocks the next
    // notification in turn.
    away.post(Name::screenLocked);
    EXPECT_EQ(installs, 0);
    windowOpen = false;
    away.post(Name::screenSaverStarted);
    EXPECT_EQ(installs, 1) << "the next notification after it ends installs";
}

TEST_F(UpdatesTest, TheMenuInstallsAWaitingUpdateAtOnceEvenWhenBusy)
{
    const auto updates = make();
    updates->checkForUpdates();
    EXPECT_EQ(framework->manualChecks, 1) << "nothing waits: the framework's own check";
    ready();
    busy = true;
    windowOpen = true;
    // A choice in the menu passes over both blocks that stop the automatic install. It installs in
    // place of a check, so the count of manual checks stays at 1.
    updates->checkForUpdates();
    EXPECT_EQ(installs, 1);
    EXPECT_EQ(framework->manualChecks, 1);
}

TEST_F(UpdatesTest, TheMenuItemStaysEnabledWhileAnUpdateWaits)
{
    const auto updates = make();
    // Reads both values afresh at each call; either one alone is enough to keep the item usable.
    const auto enabled = [&] { return updates->updaterCanCheck() || updates->isUpdateReady(); };
    framework->setCanCheck(false);
    EXPECT_FALSE(enabled());
    ready();
    EXPECT_TRUE(enabled());
    framework->delegate.didFinishUpdateCycle(std::nullopt);
    EXPECT_FALSE(enabled());
}

TEST_F(UpdatesTest, CallbacksAfterTheOwnerIsGoneDoNothing)
{
    auto updates = make();
    ready();
    // The fake outlives the owner, so the destructor has to take its observers off, or the post
    // below would call into a destroyed object. The framework pointer is not used from here on.
    updates.reset();
    EXPECT_EQ(away.observerCount(), 0u);
    away.post(Name::screenLocked);
    EXPECT_EQ(installs, 0);
}

// Titled windows count while shown or minimised; the chip (frameless tool) and menus never do.
TEST(UpdatesWindows, OnlyVisibleOrMinimisedTitledWindowsCount)
{
    // Confirms that no window left by another test would decide the checks below.
    EXPECT_FALSE(Updates::anyTitledWindowOpen());
    // The chip and the popup are both visible top-level widgets, so being shown is not enough to
    // count as an open window.
    QWidget chip(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    chip.show();
    QWidget popup(nullptr, Qt::Popup);
    popup.show();
    EXPECT_FALSE(Updates::anyTitledWindowOpen());

    QWidget settings;
    settings.setWindowTitle("Settings");
    settings.show();
    EXPECT_TRUE(Updates::anyTitledWindowOpen());
    // A minimised window still counts, whereas hiding it ends the count even though the widget and
    // its title remain.
    settings.showMinimized();
    EXPECT_TRUE(Updates::anyTitledWindowOpen());
    settings.hide();
    EXPECT_FALSE(Updates::anyTitledWindowOpen());
    popup.hide();
    chip.hide();
}

} // namespace
