// The tour's coaching on virtual time: the late hint of a lone tap comes when its pause has run
// out and not before, a hint leaves the hint line after its time-out unless shown again or
// replaced, and walking the window's controls by keyboard is not coached as an interruption.
#include "Tovrik/tour/TourCoach.h"
#include "Tovrik/desktop/KeyTap.h"
#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Hint = DemoCoach::Hint;
using Kind = DemoCoach::Kind;
using Screen = WelcomeScreen;

// Seconds on the virtual clock. The scheduler starts here and the events are stamped from here, so
// event times and timer deadlines can be compared directly.
constexpr double t0 = 1000.0;

// Press and release are both flagsChanged events with the same key code; the flags alone tell them
// apart. A press carries the side's own flags, a release just nonCoalesced.
TourInput shift(TriggerSide side, bool down, double at, std::uint64_t extra = 0)
{
    const std::uint64_t flags = (down ? ShiftKey::flags(side) : ShiftKey::nonCoalesced) | extra;
    return {TourInput::Kind::flagsChanged, ShiftKey::keyCode(side), flags, at, false};
}

// Runs a coach whose timers and whose clock both come from one VirtualScheduler, so time moves
// when to() is called and no test really waits. The two vectors record the signals in order of
// arrival.
struct CoachFixture
{
    // The signals are connected before the step starts, so nothing sent from startStep on is
    // missed. The lambdas hold `this`, which ties the fixture to its address: it must not be
    // copied or moved.
    explicit CoachFixture(Screen step = Screen::correct)
        : coach(scheduler, [this] { return scheduler.uptime(); })
    {
        QObject::connect(&coach, &TourCoach::lateHint, [this](const Hint &hint) { late.push_back(hint); });
        QObject::connect(&coach, &TourCoach::hintShown, [this](const Hint &hint) { shown.push_back(hint); });
        coach.startStep(step.gesture());
    }
    // Moves the virtual clock to `at`.
    void to(double at) { scheduler.advance(at - scheduler.uptime()); }

    // Must stay declared above the coach: members are built in this order and destroyed in
    // reverse, and the coach is constructed with this scheduler.
    VirtualScheduler scheduler{t0};
    TourCoach coach;
    std::vector<Hint> late;
    std::vector<Hint> shown;
};

// A single tap cannot be judged on release, since it may be the first half of a double tap. The
// coach therefore returns no hint from either event and leaves a timer running, whose end brings
// the hint by signal.
TEST(TourCoach, TheLateHintOfALoneTapComesWhenItsPauseHasRunOut)
{
    struct Case
    {
        const char *name;
        Screen step;
        TriggerSide tapped;
        Hint expected;
    };
    // The same right-hand tap gets three different answers, depending on the step's gesture. On
    // the translate step the right key is the wrong one, and the hint names the side that was
    // tapped.
    const Case cases[] = {
        {"a lone tap on the double-tap step", Screen::correct, TriggerSide::right, Hint::tapTwice()},
        {"a lone tap on the hold step", Screen::restyle, TriggerSide::right, Hint::holdLonger()},
        {"a lone tap of the other key", Screen::translate, TriggerSide::right,
         Hint::wrongSide(TriggerSide::right)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoachFixture f(c.step);
        EXPECT_FALSE(f.coach.handle(shift(c.tapped, true, t0)));
        EXPECT_FALSE(f.coach.handle(shift(c.tapped, false, t0 + 0.1)));
        ASSERT_TRUE(f.coach.isTimerPending());
        // The pause is counted from the release at t0 + 0.1, not from the press. The margin on top
        // of maxGap keeps the hint from overtaking a second press that comes just in time.
        const double deadline = t0 + 0.1 + DemoCoach::maxGap + DemoCoach::lateHintMargin;
        // Stopping 10 ms short and then going exactly to the deadline pins the moment from both
        // sides.
        f.to(deadline - 0.01);
        EXPECT_TRUE(f.late.empty()) << "the second press may still come";
        f.to(deadline);
        ASSERT_EQ(f.late.size(), 1u);
        EXPECT_EQ(f.late.front(), c.expected);
        EXPECT_FALSE(f.coach.isTimerPending());
        EXPECT_FALSE(f.coach.hint()) << "the tour decides whether a late hint shows";
    }
}

// The second press comes 0.2 s after the first release, inside the allowed gap.
TEST(TourCoach, ASecondPressInTimeCallsTheLateHintOff)
{
    CoachFixture f;
    f.coach.handle(shift(TriggerSide::right, true, t0));
    f.coach.handle(shift(TriggerSide::right, false, t0 + 0.1));
    // The clock is moved before the event is handed in, so a timer due by then would already have
    // fired, as it would in real use.
    f.to(t0 + 0.3);
    f.coach.handle(shift(TriggerSide::right, true, t0 + 0.3));
    EXPECT_FALSE(f.coach.isTimerPending());
    f.coach.handle(shift(TriggerSide::right, false, t0 + 0.4));
    // Well past the first tap's deadline: neither the cancelled timer nor the finished double tap
    // may bring a late hint.
    f.to(t0 + 3);
    EXPECT_TRUE(f.late.empty());
}

// The phases run one after another on a single coach, so each starts at the time the one before it
// left on the clock.
TEST(TourCoach, AHintLeavesTheLineAfterItsTimeOutUnlessShownAgainOrReplaced)
{
    CoachFixture f;
    f.coach.showHint(Hint::tapTwice());
    f.to(t0 + TourCoach::hintDuration - 0.01);
    EXPECT_EQ(f.coach.hint(), Hint::tapTwice());
    f.to(t0 + TourCoach::hintDuration);
    EXPECT_FALSE(f.coach.hint());

    // Shown again 3 s in: the time-out starts again, and it is announced again.
    f.coach.showHint(Hint::tooSlow());
    // Deadlines are measured from the scheduler's present time, because the clock already stands
    // at t0 + hintDuration here.
    const double first = f.scheduler.uptime();
    f.to(first + 3);
    f.coach.showHint(Hint::tooSlow());
    // One second past the first showing's deadline, two before the second's. The hint is still
    // there only if showing it again replaced the running time-out.
    f.to(first + TourCoach::hintDuration + 1);
    EXPECT_EQ(f.coach.hint(), Hint::tooSlow());
    f.to(first + 3 + TourCoach::hintDuration);
    EXPECT_FALSE(f.coach.hint());
    // One announcement of tapTwice and two of tooSlow: repeating a hint that is already on the
    // line still sends the signal.
    EXPECT_EQ(f.shown.size(), 3u);

    // A newer hint is not cleared by the older one's time-out.
    f.coach.showHint(Hint::tapTwice());
    const double second = f.scheduler.uptime();
    f.to(second + 3);
    f.coach.showHint(Hint::holdOnTapStep());
    // The moment the older hint would have run out; the newer one has 3 s left.
    f.to(second + TourCoach::hintDuration);
    EXPECT_EQ(f.coach.hint(), Hint::holdOnTapStep());

    // A new step clears the line at once.
    f.coach.startStep(Screen(Screen::restyle).gesture());
    EXPECT_FALSE(f.coach.hint());
}

// With a press of the step's key pending, what the user does next.
TEST(TourCoach, WalkingTheControlsOrAModifierEndsAnAttemptWithoutAHint)
{
    // Keys other than the modifiers carry their X keycode moved up by otherKeyBase, the form in
    // which TourKeys delivers them.
    constexpr std::int64_t tab = TapEvent::otherKeyBase + 23;
    constexpr std::int64_t letter = TapEvent::otherKeyBase + 38;
    // Right Shift is still down during the next input, so each row's flags include it.
    const std::uint64_t shiftHeld = ShiftKey::flags(TriggerSide::right);
    struct Case
    {
        const char *name;
        TourInput next;
        std::optional<Hint> expected;
    };
    // The last `true` in the first two rows is movesFocus. Shift+Tab and a typed letter are both
    // keyDown with Shift held, so this mark is what separates walking the controls from an
    // interruption.
    const Case cases[] = {
        {"Shift+Tab", {TourInput::Kind::keyDown, tab, shiftHeld, t0 + 0.1, false, true}, std::nullopt},
        {"an arrow key",
         {TourInput::Kind::keyDown, TapEvent::otherKeyBase + 113, shiftHeld, t0 + 0.1, false, true},
         std::nullopt},
        {"Control by itself",
         {TourInput::Kind::flagsChanged, TapEvent::controlKeyCode, shiftHeld | TapEvent::controlFlag,
          t0 + 0.1},
         std::nullopt},
        {"a letter typed", {TourInput::Kind::keyDown, letter, shiftHeld, t0 + 0.1}, Hint::interrupted()},
        {"a click", {TourInput::Kind::pointer, 0, shiftHeld, t0 + 0.1}, Hint::interrupted()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CoachFixture f;
        f.coach.handle(shift(TriggerSide::right, true, t0));
        EXPECT_EQ(f.coach.handle(c.next), c.expected);
        EXPECT_FALSE(f.coach.coach()->press()) << "the attempt is over either way";
        // Letting go of Shift 0.15 s after its press would look like a lone tap if the attempt
        // were still open. It must neither return a hint nor start the timer for a late one.
        EXPECT_FALSE(f.coach.handle(shift(TriggerSide::right, false, t0 + 0.15)));
        f.to(t0 + 3);
        EXPECT_TRUE(f.late.empty());
    }
}

// The accessibility step has no gesture to practise, so startStep leaves coach() empty; the same
// tap that starts a timer on the correct step passes through without effect.
TEST(TourCoach, OffThePracticeStepsThereIsNothingToCoach)
{
    CoachFixture f(Screen::accessibility);
    EXPECT_FALSE(f.coach.coach());
    EXPECT_FALSE(f.coach.handle(shift(TriggerSide::right, true, t0)));
    EXPECT_FALSE(f.coach.handle(shift(TriggerSide::right, false, t0 + 0.1)));
    EXPECT_FALSE(f.coach.isTimerPending());
}

} // namespace
