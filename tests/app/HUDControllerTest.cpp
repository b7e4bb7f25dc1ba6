/*
 * Drives the chip's controller on a clock that the tests move by hand. A test makes a controller
 * over fake screens, a fake announcer and a virtual scheduler, tells it what to show, advances the
 * time and reads the result from the model, the window and the spoken lines. Scheduled work runs
 * when the clock is advanced, so a check just before and one just after a moment pin that moment
 * down. The window tests add a fake compositor and a shared pool, from which a later chip takes
 * the window an earlier one gave back. The remaining tests need no controller and check the pool,
 * the model's notifications, the state texts and the drawing curves by themselves.
 */
#include "Tovrik/hud/HUDController.h"
#include "RowName.h"
#include "Tovrik/desktop/fake/FakeAnnouncer.h"
#include "Tovrik/desktop/fake/FakeCompositing.h"
#include "Tovrik/desktop/fake/FakeScreenLayout.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class HUDControllerTest : public ::testing::Test
{
protected:
    // The controller gets the addresses of the fixture's own fakes. A test keeps it in a local
    // variable, which goes before the fixture does.
    std::shared_ptr<HUDController> make()
    {
        return HUDController::make({&screens, &announcer, &time, ChipLook{}});
    }

    FakeScreenLayout screens;
    FakeAnnouncer announcer;
    VirtualScheduler time;
    const ScreenRect anchor{300, 400, 80, 18};
};

struct HideCase
{
    const char *name;
    HUDState state;
    double delay; // none: negative
};

using Rows::PrintTo;

class ChipHides : public HUDControllerTest, public ::testing::WithParamInterface<HideCase>
{
};

TEST_P(ChipHides, ByItselfAfterItsStatesDelay)
{
    auto hud = make();
    hud->show(GetParam().state, anchor);
    EXPECT_TRUE(hud->isWindowShown());
    EXPECT_TRUE(hud->model().isVisible());
    // A minute is far beyond the longest delay in the table, 2.6 s, so a running state that had
    // picked up an outcome's timer would show here.
    if (GetParam().delay < 0) {
        time.advance(60);
        EXPECT_TRUE(hud->model().isVisible()) << "running states wait for their caller";
        return;
    }
    time.advance(GetParam().delay - 0.01);
    EXPECT_TRUE(hud->model().isVisible());
    time.advance(0.02);
    EXPECT_FALSE(hud->model().isVisible()) << "the fade starts";
    EXPECT_TRUE(hud->isWindowShown());
    time.advance(0.25);
    EXPECT_FALSE(hud->isWindowShown());
}

INSTANTIATE_TEST_SUITE_P(States, ChipHides,
                         ::testing::Values(HideCase{"done", HUDState::done(), 0.65},
                                           HideCase{"copied", HUDState::copied(), 1.4},
                                           HideCase{"nothingSelected", HUDState::nothingSelected(), 1.4},
                                           HideCase{"failed", HUDState::failed("Not pasted"), 2.6},
                                           HideCase{"ready", HUDState::ready(TriggerSide::left), -1},
                                           HideCase{"correcting", HUDState::correcting(), -1}),
                         RowName());

// A flip is counted when a chip first appears or leaves an outcome, not when one running state
// follows another. The count is 1 for ready, still 1 for correcting, then 2 for translating,
// because done came in between.
TEST_F(HUDControllerTest, RunningStatesFlipOnlyOnAFreshOrOutcomeChip)
{
    auto hud = make();
    hud->show(HUDState::ready(TriggerSide::right), anchor);
    EXPECT_EQ(hud->model().flips(), 1);
    const ScreenRect frame = hud->windowFrame();
    // This anchor is far from the first one, so an unchanged frame means that it was left aside,
    // not that it happened to give the same place.
    hud->show(HUDState::correcting(), ScreenRect(700, 100, 10, 10));
    EXPECT_EQ(hud->model().flips(), 1) << "ready to correcting on a shown chip does not flip";
    EXPECT_EQ(hud->windowFrame(), frame) << "a visible chip is not moved by show";

    hud->setState(HUDState::done());
    EXPECT_FALSE(hud->model().isLined());
    hud->show(HUDState::translating(), anchor);
    EXPECT_EQ(hud->model().flips(), 2) << "a chip that showed an outcome flips again";
    EXPECT_EQ(announcer.spoken.last(), "Translating");
}

TEST_F(HUDControllerTest, ShowDuringTheFadeKeepsTheWindowAndShowsAgain)
{
    auto hud = make();
    hud->show(HUDState::correcting(), anchor);
    // The fade starts at once. At the last checks 0.4 s have passed since then, longer than the
    // 0.26 s a fade may take, so a fade that show had not called off would have closed the window.
    // The 0.65 s delay of done has not run out by then either.
    hud->hide(0);
    time.advance(0.1);
    EXPECT_FALSE(hud->model().isVisible());
    hud->show(HUDState::done(), anchor);
    time.advance(0.3);
    EXPECT_TRUE(hud->isWindowShown());
    EXPECT_TRUE(hud->model().isVisible());
}

// The controller's stopped() tells the chip that its job has ended; it does not ask for the stop.
// It drops the stop action without running it, which is why the counter stays at 0.
TEST_F(HUDControllerTest, StoppedSpeaksAndFadesWithoutChangingTheState)
{
    auto hud = make();
    int stops = 0;
    hud->show(HUDState::correcting(), anchor);
    hud->setStopAction([&] { ++stops; });
    hud->stopped();
    EXPECT_EQ(announcer.spoken.last(), "Stopped");
    EXPECT_FALSE(hud->model().stop());
    EXPECT_EQ(hud->model().state(), HUDState::correcting());
    time.advance(0.3);
    EXPECT_FALSE(hud->isWindowShown());
    EXPECT_EQ(stops, 0);
}

TEST_F(HUDControllerTest, PointerHoversOnlyOverAStoppableJobChip)
{
    auto hud = make();
    hud->show(HUDState::correcting(), anchor);
    const ScreenPoint pill = ChipPlacement::pillOrigin(hud->windowFrame(), hud->model().isBelow());
    screens.mouse =
        ScreenPoint{pill.x + 50, pill.y + 10}; // in the slack now, over the stop mark once widened
    // Setting the action looks at the pointer at once, so the hover is there before any time
    // passes. Being on the stop mark has to wait for the widened pill, and so for the next tick.
    hud->setStopAction([] {});
    EXPECT_TRUE(hud->model().isHovered());
    EXPECT_FALSE(hud->model().isOnStop()) << "the first tick only widens the pill";
    EXPECT_TRUE(hud->isHitWindowShown());
    time.advance(0.04);
    EXPECT_TRUE(hud->model().isOnStop());

    hud->model().setPressed(true);
    screens.mouse = ScreenPoint{0, 0};
    time.advance(0.04);
    EXPECT_FALSE(hud->model().isHovered());
    EXPECT_FALSE(hud->model().isPressed()) << "leaving the chip lets go of the button";
    EXPECT_FALSE(hud->isHitWindowShown());

    // This chip has the same anchor, so the pill origin worked out for the first one still puts
    // the pointer on it. With the pointer in place and an action set, the ready state is what
    // prevents the hover.
    auto ready = make();
    ready->show(HUDState::ready(TriggerSide::left), anchor);
    screens.mouse = ScreenPoint{pill.x + 10, pill.y + 10};
    ready->setStopAction([] {});
    EXPECT_FALSE(ready->model().isHovered()) << "a ready chip never hovers";
}

// The copied state carries a message and translating has none. A chip with words to read must be
// seen, so setState undoes the earlier setOnScreen(false).
TEST_F(HUDControllerTest, SetStateWithAMessageBringsAnOffScreenChipBack)
{
    auto hud = make();
    hud->show(HUDState::translating(), anchor);
    hud->setOnScreen(false);
    hud->setState(HUDState::copied());
    EXPECT_TRUE(hud->model().isOnScreen());
}

// Without a compositing manager the chip's window is cut to the chip (its clear pixels would show
// black over the user's window); with one it stays whole and see-through. A compositor that starts
// or stops while the chip shows is followed.
TEST_F(HUDControllerTest, WindowIsCutToTheChipOnlyWithoutCompositing)
{
    FakeCompositing compositing(false);
    auto hud = HUDController::make(
        {&screens, &announcer, &time, ChipLook{}, [] { return Lining(Lining::navy); }, {}, &compositing});
    hud->show(HUDState::failed(QStringLiteral("Something went wrong")), anchor);
    // Kept for the last comparison: once the compositor has come and gone, the same chip must be
    // cut to the same region again.
    const QRegion mask = hud->window()->mask();
    ASSERT_FALSE(mask.isEmpty());
    const QRect window = hud->window()->rect();
    EXPECT_TRUE(window.contains(mask.boundingRect()));
    EXPECT_LT(mask.boundingRect().height(), window.height()) << "only the chip's row";
    EXPECT_LT(mask.boundingRect().width(), window.width());

    compositing.setRunning(true);
    EXPECT_TRUE(hud->window()->mask().isEmpty()) << "a compositor started: see-through again";
    compositing.setRunning(false);
    EXPECT_EQ(hud->window()->mask(), mask) << "and stopped: cut again";

    // A chip that has faded out shows nothing, though its window is still mapped.
    hud->hide(0);
    time.advance(0.1);
    // Qt takes an empty mask for no mask at all, which would show the whole window. Hiding
    // everything therefore needs a region that is not empty but lies outside the window's
    // rectangle. The wait turns Qt's event loop until this holds or its timeout passes.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !hud->window()->mask().isEmpty() && !hud->window()->mask().intersects(window); }));
}

// Chips share windows: a finished chip's window serves the next chip, hidden in between, with
// nothing of the first chip left on it (its view, its cut) and moved to where the next chip goes,
// also when that place is the one a fresh chip's frame starts at.
TEST_F(HUDControllerTest, ANextChipTakesAFinishedChipsWindowCleanAndPlacedAnew)
{
    auto windows = std::make_shared<ChipWindows>(1);
    FakeCompositing on(true);
    FakeCompositing off(false);
    // The controllers hold the pool weakly. An empty pointer, as used for the fresh chip below,
    // makes a chip that leaves the waiting window alone.
    const auto chip = [&](bool composited, std::weak_ptr<ChipWindows> from) {
        return HUDController::make({&screens, &announcer, &time, ChipLook{},
                                    [] { return Lining(Lining::navy); }, std::move(from),
                                    composited ? &on : &off});
    };
    auto first = chip(false, windows);
    first->show(HUDState::failed(QStringLiteral("Something went wrong")), ScreenRect(700, 100, 10, 10));
    QWidget *window = first->window();
    ASSERT_FALSE(window->mask().isEmpty());
    // The failed state hides after 2.6 s and the fade ends within another 0.26 s, so 3 s cover
    // both. The raw window pointer stays good after the reset because the pool then owns the
    // widget.
    time.advance(3); // hides and fades by itself, then lets go of the chip
    first.reset();
    EXPECT_EQ(windows->waiting(), 1);
    EXPECT_FALSE(window->isVisible());

    // The anchor whose chip window starts at the frame's first origin.
    const ScreenRect corner(ChipPlacement::margin, 0, 10, ChipPlacement::margin - ChipPlacement::gap);
    // With a margin of 16 and a gap of 6 the anchor is 10 high, and 0 + 10 + 6 - 16 gives 0;
    // across, 16 - 16 gives 0 as well. A window bound for the origin could be mistaken for one
    // that needs no move, so the fresh chip shows where the reused window has to land.
    auto fresh = chip(true, {});
    fresh->show(HUDState::correcting(), corner);
    auto second = chip(true, windows);
    ASSERT_EQ(second->window(), window) << "the waiting window is taken";
    EXPECT_EQ(windows->waiting(), 0);
    second->show(HUDState::correcting(), corner);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), fresh->window()->pos());
    EXPECT_EQ(second->windowFrame(), fresh->windowFrame());
    EXPECT_TRUE(window->mask().isEmpty()) << "a composited chip is not cut to the last chip's shape";
    EXPECT_EQ(window->findChildren<HUDView *>().size(), 1);
}

// Two calls of prepare leave one window waiting; take hands that one out and makes the other two
// on demand. Of the three given back, the pool of 2 keeps the first two. Qt clears a QPointer when
// its object is destroyed, which reveals the end of the third.
TEST(ChipWindows, MakesOneAheadAndKeepsNoMoreThanItsCount)
{
    ChipWindows windows(2);
    windows.prepare();
    windows.prepare();
    EXPECT_EQ(windows.waiting(), 1) << "one made ahead, not one per call";
    std::vector<std::unique_ptr<QWidget>> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(windows.take());
    EXPECT_EQ(windows.waiting(), 0);
    QPointer<QWidget> third = taken.back().get();
    for (auto &window : taken)
        windows.giveBack(std::move(window));
    EXPECT_EQ(windows.waiting(), 2);
    EXPECT_TRUE(third.isNull()) << "a window beyond the count is destroyed";
}

// The first three calls set what a new model already holds: done, hidden and a navy lining. The
// message is part of the state, so going from "a" to "b" is a change and repeating "b" is not.
TEST(HUDModel, NotifiesOnlyOnRealChanges)
{
    HUDModel model;
    QSignalSpy changed(&model, &HUDModel::changed);
    model.setState(HUDState::done());
    model.setVisible(false);
    model.setLining(Lining::navy);
    EXPECT_EQ(changed.count(), 0);
    model.setState(HUDState::failed("a"));
    model.setState(HUDState::failed("b"));
    model.setState(HUDState::failed("b"));
    EXPECT_EQ(changed.count(), 2);
    model.setStop({});
    EXPECT_EQ(changed.count(), 3) << "a stop action always notifies";
}

struct StateTextCase
{
    const char *name;
    HUDState state;
    std::optional<QString> message;
    QString spoken;
    QString symbol;
};

class HUDStateTexts : public ::testing::TestWithParam<StateTextCase>
{
};

TEST_P(HUDStateTexts, MessageSpokenTextAndSymbol)
{
    const StateTextCase &c = GetParam();
    EXPECT_EQ(c.state.message(), c.message);
    EXPECT_EQ(c.state.spokenText(), c.spoken);
    EXPECT_EQ(c.state.symbolName(), c.symbol);
}

INSTANTIATE_TEST_SUITE_P(
    States, HUDStateTexts,
    ::testing::Values(StateTextCase{"failed", HUDState::failed("Too long"), "Too long", "Too long",
                                    "exclamationmark.circle"},
                      StateTextCase{"readyRight", HUDState::ready(TriggerSide::right), std::nullopt,
                                    "Release for styles", "textformat.abc.dottedunderline"},
                      StateTextCase{"readyLeft", HUDState::ready(TriggerSide::left), std::nullopt,
                                    "Release for languages", "translate"},
                      StateTextCase{"correcting", HUDState::correcting(), std::nullopt, "Correcting",
                                    "textformat.abc.dottedunderline"},
                      StateTextCase{"translating", HUDState::translating(), std::nullopt, "Translating",
                                    "translate"},
                      StateTextCase{"done", HUDState::done(), std::nullopt, "Done", "checkmark"},
                      StateTextCase{"copied", HUDState::copied(), "Copied", "Copied", "doc.on.clipboard"},
                      StateTextCase{"nothingSelected", HUDState::nothingSelected(), "Select text first",
                                    "Select text first", "text.cursor"}),
    RowName());

// A width of 30 with a point every 0.5 makes 60 steps and 61 points. The index int(7.5) is 7, at x
// = 3.5, where a wave of length 15 and height 4.2 gives about 5 - 4.18 = 0.82. The shuttle takes
// 1.1 s each way and is home at 2.2; the breath falls to 0.4 in 0.8 s and is back at 1.6.
TEST(ChipFigures, WaveShuttleAndBreathingFollowTheirCurves)
{
    const QVector<QPointF> wave = ChipPainter::wavePoints(QRectF(0, 0, 30, 10), 0);
    ASSERT_EQ(wave.size(), 61) << "every half point, both ends included";
    EXPECT_DOUBLE_EQ(wave.first().y(), 5.0);
    EXPECT_NEAR(wave[int(15 / 4.0 / 0.5 * 1)].y(), 5.0 - 4.2 * std::sin(2 * M_PI * 3.5 / 15), 1e-9);
    EXPECT_DOUBLE_EQ(ChipPainter::shuttlePosition(0), 0.0);
    EXPECT_DOUBLE_EQ(ChipPainter::shuttlePosition(1.1), 1.0);
    EXPECT_DOUBLE_EQ(ChipPainter::shuttlePosition(0.55), 0.5);
    EXPECT_DOUBLE_EQ(ChipPainter::shuttlePosition(2.2), 0.0);
    EXPECT_DOUBLE_EQ(ChipPainter::breath(0), 1.0) << "a resting figure starts at full opacity";
    EXPECT_NEAR(ChipPainter::breath(0.8), 0.4, 1e-9);
    EXPECT_NEAR(ChipPainter::breath(1.6), 1.0, 1e-9);
}

} // namespace
