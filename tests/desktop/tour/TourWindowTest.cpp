// The tour window in a real X session: real Shift presses through XTest reach the window's own
// listener, practice steps run to their prepared results, wrong gestures are coached, Show Me
// plays each step, and closing the window remembers that the tour was seen.
#include "Tovrik/account/AccountController.h"
#include "Tovrik/desktop/fake/FakeAnnouncer.h"
#include "Tovrik/desktop/x11/QtScreenLayout.h"
#include "Tovrik/desktop/x11/ServerClock.h"
#include "Tovrik/hud/HUDController.h"
#include "Tovrik/shell/AccessibilityGrant.h"
#include "Tovrik/shell/AppServices.h"
#include "Tovrik/shell/LoginItem.h"
#include "Tovrik/tour/PracticeRuns.h"
#include "Tovrik/tour/ShowMePlayer.h"
#include "Tovrik/tour/WelcomeView.h"
#include "Tovrik/tour/WelcomeWindowController.h"
#include "TovrikCore/prefs/Preferences.h"
#include "TovrikCore/runtime/Scheduler.h"
#include "TovrikCore/tour/DemoText.h"
#include "tests/desktop/DesktopWait.h"
#include "tests/desktop/XTestKeys.h"
#include "tests/desktop/tour/TourFixture.h"
#include "tests/support/ClippedText.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Screen = WelcomeDemo::Screen;

// X keycodes, as XTest sends them. The digit row is taken to have consecutive codes, so digitOne +
// 2 is keycode 12, the "3" key.
constexpr unsigned leftShift = 50;
constexpr unsigned rightShift = 62;
constexpr unsigned digitOne = 10;

// Presses are timed by the X server, so a starved test process cannot stretch them; the tour
// reads their server times, however late its window gets the events.
void press(XTestKeys &keys, unsigned keycode, double hold)
{
    // The hold is given in seconds and passed on in milliseconds, so 0.7 becomes 700; the cast
    // drops any fraction of a millisecond.
    keys.timedHold(keycode, static_cast<unsigned long>(hold * 1000));
}

// Both taps go out in a single timed call, so the gap between them does not depend on how soon
// this process could send a second one.
void doubleTap(XTestKeys &keys, unsigned keycode)
{
    keys.timedTaps(keycode, 2, 60, 100);
}

// The first visible menu, or null. Menus are top-level widgets of their own, so they are looked
// for in the whole application and not under the tour window; hidden ones are skipped because a
// closed menu may still exist.
QMenu *openMenu()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *menu = qobject_cast<QMenu *>(widget); menu && menu->isVisible())
            return menu;
    return nullptr;
}

// A missing text becomes "(none)", so a comparison fails with a readable value instead of reading
// an empty optional.
QString prepared(DemoText::Version version, const QString &language)
{
    return DemoText::text(version, language).value_or(QStringLiteral("(none)"));
}

class TourWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tour = std::make_unique<TourFixture>();
        ASSERT_TRUE(keys.ok());
        tour->controller->show();
        // Real key events go to the window that has the keyboard focus, so no test may send a
        // press before this holds. A failure here skips the test body, though TearDown still runs.
        ASSERT_TRUE(waitUntil([&] { return tour->controller->isKey(); }))
            << "the tour window never became active";
    }
    void TearDown() override
    {
        // The controller is null after a test that destroyed it, and its window is null once
        // closed, so both are checked before closing.
        if (QWidget *window = tour->controller ? tour->controller->window() : nullptr)
            window->close();
        tour.reset();
    }

    WelcomeWindowController &controller() { return *tour->controller; }
    const WelcomeDemo &demo() { return tour->controller->demo(); }
    // Walks the tour forward to `screen`, letting Show Me complete the steps on the way.
    void goTo(Screen screen)
    {
        // Each pass moves one screen forward, so `screen` must not lie behind the current one.
        while (demo().screen() != screen) {
            const Screen before = demo().screen();
            if (before.isPracticeStep() && !demo().isStepDone()) {
                controller().showMe();
                // A step can be done while its script is still playing, so both are awaited before
                // moving on.
                ASSERT_TRUE(waitUntil([&] { return demo().isStepDone() && !controller().isPlaying(); }));
            }
            controller().continueTour();
            // Keeps a screen that does not advance from looping forever. The assertion returns
            // from goTo alone; the calling test carries on with the failure recorded.
            ASSERT_NE(demo().screen(), before) << "stuck on " << before.rawValue().toStdString();
        }
    }

    std::unique_ptr<TourFixture> tour;
    XTestKeys keys;
};

// The steps build on each other's text: the sample is corrected in en-US, made concise, turned
// into French, and then asked for in French again. Changing an early pick therefore changes what
// the later steps must expect.
TEST_F(TourWindowTest, RealShiftPressesRunEveryPracticeStepToItsPreparedResult)
{
    controller().continueTour();
    ASSERT_EQ(demo().screen(), Screen::correct);
    EXPECT_EQ(demo().text(), DemoText::practiceText(QStringLiteral("en-US")));

    doubleTap(keys, rightShift);
    ASSERT_TRUE(waitUntil([&] { return demo().isStepDone(); }));
    EXPECT_EQ(demo().text(), prepared(DemoText::Version::corrected(), QStringLiteral("en-US")));
    EXPECT_TRUE(tour->announcer.spoken.contains(*demo().resultText()));

    controller().continueTour();
    ASSERT_EQ(demo().screen(), Screen::restyle);
    // Held for 0.7 s the key opens a menu, where a 0.4 s press only earns the "too slow" hint in
    // WrongGesturesAreCoached. The menu must be up before the digit is sent, since the digit picks
    // from it.
    press(keys, rightShift, 0.7);
    ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; })) << "the Rewrite As menu did not open";
    press(keys, digitOne + 1, 0.05); // "2": the second style, Concise
    ASSERT_TRUE(waitUntil([&] { return demo().isStepDone(); }));
    EXPECT_EQ(demo().text(),
              prepared(DemoText::Version::style(Rewrite::Style::concise), QStringLiteral("en-US")));

    controller().continueTour();
    ASSERT_EQ(demo().screen(), Screen::translate);
    doubleTap(keys, leftShift);
    ASSERT_TRUE(waitUntil([&] { return demo().isStepDone(); }));
    // Translating keeps the style picked in the step before, so the concise version is expected in
    // French.
    EXPECT_EQ(demo().text(),
              prepared(DemoText::Version::style(Rewrite::Style::concise), QStringLiteral("fr")));

    controller().continueTour();
    ASSERT_EQ(demo().screen(), Screen::translateInto);
    press(keys, leftShift, 0.7);
    ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; })) << "the Translate Into menu did not open";
    press(keys, digitOne + 2, 0.05); // "3": the third language of the menu, French
    ASSERT_TRUE(waitUntil([&] { return demo().isStepDone(); }));
    // The text is in French already, so this pick completes the step, is flagged as such and
    // leaves the same text.
    EXPECT_TRUE(demo().pickWasAlreadyIn());
    EXPECT_EQ(demo().text(),
              prepared(DemoText::Version::style(Rewrite::Style::concise), QStringLiteral("fr")));
    EXPECT_TRUE(controller().pressed().isEmpty());
}

TEST_F(TourWindowTest, WrongGesturesAreCoached)
{
    controller().continueTour();
    ASSERT_EQ(demo().screen(), Screen::correct);

    struct Case
    {
        const char *name;
        std::function<void()> gesture;
        DemoCoach::Hint hint;
    };
    // Neighbouring cases expect different hints, so one left over from the case before cannot
    // satisfy the wait. The right Shift presses of 0.06, 0.4 and 0.7 s cover a lone tap, a slow
    // press and a hold.
    const Case cases[] = {
        {"the other Shift key", [&] { doubleTap(keys, leftShift); },
         DemoCoach::Hint::wrongSide(TriggerSide::left)},
        {"a single tap", [&] { press(keys, rightShift, 0.06); }, DemoCoach::Hint::tapTwice()},
        {"a press too slow for a tap", [&] { press(keys, rightShift, 0.4); }, DemoCoach::Hint::tooSlow()},
        {"a hold on the double-tap step", [&] { press(keys, rightShift, 0.7); },
         DemoCoach::Hint::holdOnTapStep()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        runEventLoopFor(0.5); // clear of the previous attempt's pause
        c.gesture();
        EXPECT_TRUE(waitUntil([&] { return controller().hint() == c.hint; }, 5000))
            << "hint shown: "
            << (controller().hint() ? controller().hint()->text(Screen::correct).toStdString() : "none");
        EXPECT_FALSE(demo().isStepDone());
        EXPECT_TRUE(tour->announcer.spoken.contains(c.hint.text(Screen::correct)));
    }
    // No ready chip stays behind after the hold.
    EXPECT_EQ(controller().practiceRuns().readyChip(), nullptr);
}

TEST_F(TourWindowTest, ShowMePlaysEachStepByItself)
{
    controller().continueTour();
    for (Screen step : WelcomeDemo::Screen::practiceSteps()) {
        SCOPED_TRACE(step.rawValue().toStdString());
        ASSERT_EQ(demo().screen(), step);
        auto *view = controller().window()->findChild<WelcomeView *>();
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->showMeButton()->isEnabled());
        view->showMeButton()->click();
        // Checked straight after the click, with no wait: the button has to be disabled by the
        // time click() returns.
        EXPECT_FALSE(view->showMeButton()->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return demo().isStepDone(); }));
        EXPECT_FALSE(controller().hint().has_value()) << "Show Me never coaches";
        // The step is done before the script has run out. Waiting for the script time to clear as
        // well lets the playback release its keys before they are checked.
        ASSERT_TRUE(waitUntil(
            [&] { return !controller().isPlaying() && !controller().showMePlayer().scriptTime(); }));
        EXPECT_TRUE(controller().pressed().isEmpty());
        controller().continueTour();
    }
    EXPECT_EQ(demo().screen(), Screen::accessibility);
    // Restyling picks Professional and the last step picks en-US, so the final text differs from
    // the Concise French one that the real key presses end with.
    EXPECT_EQ(demo().text(),
              prepared(DemoText::Version::style(Rewrite::Style::professional), QStringLiteral("en-US")))
        << "the automatic picks take the first entry of each menu";
}

TEST_F(TourWindowTest, AShowMeHoldCutShortLeavesNoShiftKeyHeld)
{
    goTo(Screen::restyle);
    controller().showMe();
    // Skipping any sooner could miss the hold, and nothing would be down to release.
    ASSERT_TRUE(waitUntil([&] { return controller().pressed().contains(rightShift); }));
    controller().skipTour(); // in the middle of the hold
    EXPECT_FALSE(controller().isPlaying());
    // Playing stops at once, but the script time may clear later, so the key state is checked only
    // after that.
    ASSERT_TRUE(waitUntil([&] { return !controller().showMePlayer().scriptTime(); }));
    EXPECT_TRUE(controller().pressed().isEmpty()) << "the keyboard drawing still shows right Shift down";
    // The drawing and the listener's detector each keep their own record of held keys, so both
    // must be empty.
    EXPECT_FALSE(controller().listener().detector().press().has_value())
        << "the listener still holds right Shift";
    EXPECT_EQ(demo().screen(), Screen::accessibility);
    EXPECT_FALSE(demo().busy().has_value()) << "no menu was opened for the hold that never ended";
}

TEST_F(TourWindowTest, AShowMeHoldIntoAnEmptyMenuLeavesNoAutomaticPickBehind)
{
    goTo(Screen::restyle);
    Preferences &prefs = tour->preferences;
    const auto styles = prefs.rewriteMenu();
    // A copy with every style hidden; `styles` stays untouched so that the menu can be restored
    // below.
    auto none = styles;
    for (Rewrite::Style style : Rewrite::Style::allCases())
        none.setShown(style, false);
    prefs.setRewriteMenu(none);

    controller().showMe();
    ASSERT_TRUE(waitUntil([&] { return controller().hint() == DemoCoach::Hint::menuEmpty(); }));
    // A pick left waiting here would be applied to the next menu, the one the user opens by hand.
    EXPECT_FALSE(controller().showMePlayer().autoPick().has_value());
    EXPECT_FALSE(demo().busy().has_value());

    // With the styles back, a hold by hand opens a menu that waits for the user.
    prefs.setRewriteMenu(styles);
    // The real press must not overlap the rest of the script.
    ASSERT_TRUE(waitUntil([&] { return !controller().isPlaying(); }));
    press(keys, rightShift, 0.7);
    ASSERT_TRUE(waitUntil([] { return openMenu() != nullptr; }));
    EXPECT_FALSE(controller().showMePlayer().autoPick().has_value());
    openMenu()->close();
    // Closing the menu without a pick is coached and leaves the step open.
    EXPECT_TRUE(waitUntil([&] { return controller().hint() == DemoCoach::Hint::menuClosed(); }));
    EXPECT_FALSE(demo().isStepDone());
}

TEST_F(TourWindowTest, ClosingTheWindowRemembersTheTourWasSeen)
{
    // Moves off the welcome screen, so that the check for a fresh start at the end means
    // something.
    controller().continueTour();
    ASSERT_FALSE(tour->preferences.welcomeSeen());
    controller().window()->close();
    EXPECT_TRUE(waitUntil([&] { return controller().window() == nullptr; }));
    EXPECT_TRUE(tour->preferences.welcomeSeen());
    // A second Preferences reads the same file, which shows that the flag was written out and not
    // just held in memory.
    Preferences reread(std::make_shared<UserDefaults>(tour->preferencesFile()));
    EXPECT_TRUE(reread.welcomeSeen());

    // The next opening starts afresh.
    controller().show();
    EXPECT_EQ(demo().screen(), Screen::welcome);
}

// The program going away with the tour still open (its controller goes with it) closes the tour as
// the close button does, and only once.
TEST_F(TourWindowTest, GoingAwayWithTheTourOpenRemembersTheTourWasSeen)
{
    controller().continueTour();
    int closes = 0;
    // Connected before the controller is destroyed, to count a signal sent during its destruction;
    // `closes` outlives the controller, so the reference stays valid.
    QObject::connect(tour->controller.get(), &WelcomeWindowController::windowChanged, [&] { ++closes; });
    tour->controller.reset();
    // Read without waiting: the flag has to be set by the time the destructor returns.
    EXPECT_TRUE(tour->preferences.welcomeSeen());
    Preferences reread(std::make_shared<UserDefaults>(tour->preferencesFile()));
    EXPECT_TRUE(reread.welcomeSeen());
    EXPECT_EQ(closes, 1);
}

} // namespace
