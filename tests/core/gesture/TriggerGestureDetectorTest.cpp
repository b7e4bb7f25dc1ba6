#include "TovrikCore/gesture/TriggerGestureDetector.h"
#include "RowName.h"
#include "TovrikCore/gesture/ShiftKey.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using Gesture = TriggerGestureDetector::Gesture;
using Input = TriggerGestureDetector::Input;

void PrintTo(const Gesture &gesture, std::ostream *os)
{
    static const char *const kinds[] = {"doubleTap", "armed", "longPress", "disarmed"};
    *os << kinds[static_cast<int>(gesture.kind)];
    if (gesture.side)
        *os << (*gesture.side == TriggerSide::left ? "(left)" : "(right)");
}

namespace {

constexpr auto L = TriggerSide::left;
constexpr auto R = TriggerSide::right;

struct Step
{
    enum Op { down, up, downWithCommand, other, tick } op;
    TriggerSide side;
    double at;
};

Step down(TriggerSide side, double at)
{
    return {Step::down, side, at};
}
Step up(TriggerSide side, double at)
{
    return {Step::up, side, at};
}
Step downWithCommand(TriggerSide side, double at)
{
    return {Step::downWithCommand, side, at};
}
Step other(double at)
{
    return {Step::other, L, at};
}
Step tickAt(double at)
{
    return {Step::tick, L, at};
}

struct Reported
{
    double at;
    Gesture gesture;
    friend bool operator==(const Reported &, const Reported &) = default;
};

void PrintTo(const Reported &reported, std::ostream *os)
{
    PrintTo(reported.gesture, os);
    *os << " at " << reported.at;
}

// Plays steps into a detector with the application's thresholds. With `ownerTicks` it behaves like
// the keyboard monitor: every deadline that falls due before the next event is ticked first, and
// the deadlines left after the last event run out.
struct Player
{
    TriggerGestureDetector detector;
    std::vector<Reported> reported;
    bool ownerTicks = false;

    void note(std::optional<Gesture> gesture, double at)
    {
        if (gesture)
            reported.push_back({at, *gesture});
    }

    void runDeadlines(double until)
    {
        while (ownerTicks && detector.nextTick() && *detector.nextTick() <= until) {
            const double due = *detector.nextTick();
            note(detector.tick(due), due);
        }
    }

    void play(const std::vector<Step> &steps)
    {
        for (const Step &step : steps) {
            runDeadlines(step.at);
            switch (step.op) {
            case Step::down:
                note(detector.handle(Input::trigger(step.side, true, false), step.at), step.at);
                break;
            case Step::up:
                note(detector.handle(Input::trigger(step.side, false, false), step.at), step.at);
                break;
            case Step::downWithCommand:
                note(detector.handle(Input::trigger(step.side, true, true), step.at), step.at);
                break;
            case Step::other:
                note(detector.handle(Input::interrupt(), step.at), step.at);
                break;
            case Step::tick:
                note(detector.tick(step.at), step.at);
                break;
            }
        }
        runDeadlines(1e9);
    }
};

struct Case
{
    const char *name;
    bool ownerTicks;
    std::vector<Step> steps;
    std::vector<Reported> expected;
    std::optional<double> nextTickAfter = std::nullopt;
};

using Rows::PrintTo;

class GestureSequences : public ::testing::TestWithParam<Case>
{
};

TEST_P(GestureSequences, ReportExactlyTheExpectedGestures)
{
    const Case &c = GetParam();
    Player player;
    player.ownerTicks = c.ownerTicks;
    player.play(c.steps);
    EXPECT_EQ(player.reported, c.expected);
    EXPECT_EQ(player.detector.nextTick(), c.nextTickAfter);
}

const Gesture armedR = Gesture::armed(R);
const Gesture disarmed = Gesture::disarmed();

INSTANTIATE_TEST_SUITE_P(
    WithTheOwnersDeadlines, GestureSequences,
    ::testing::Values(Case{"doubleTap",
                           true,
                           {down(R, 10.0), up(R, 10.1), down(R, 10.3), up(R, 10.4)},
                           {{10.4, Gesture::doubleTap(R)}}},
                      Case{"holdThenLetGoInTime",
                           true,
                           {down(R, 0.0), up(R, 1.2)},
                           {{0.5, armedR}, {1.2, Gesture::longPress(R)}}},
                      Case{"keepHolding", true, {down(R, 0.0), up(R, 3.0)}, {{0.5, armedR}, {2.0, disarmed}}},
                      Case{"slowTapForgetsFirstTap",
                           true,
                           {down(R, 0.0), up(R, 0.1), down(R, 0.2), up(R, 0.6), down(R, 0.7), up(R, 0.8)},
                           {}},
                      Case{"lateSecondPressStartsOver",
                           true,
                           {down(R, 0.0), up(R, 0.1), down(R, 0.46), up(R, 0.5), down(R, 0.6), up(R, 0.7)},
                           {{0.7, Gesture::doubleTap(R)}}},
                      Case{"otherSideTapBecomesTheNewFirstTap",
                           true,
                           {down(R, 0.0), up(R, 0.1), down(L, 0.2), up(L, 0.25), down(L, 0.3), up(L, 0.35)},
                           {{0.35, Gesture::doubleTap(L)}}},
                      Case{"rightLeftRightNeedsAFurtherRight",
                           true,
                           {down(R, 0.0), up(R, 0.05), down(L, 0.1), up(L, 0.15), down(R, 0.2), up(R, 0.25),
                            down(R, 0.3), up(R, 0.35)},
                           {{0.35, Gesture::doubleTap(R)}}},
                      Case{"interruptionBetweenTaps",
                           true,
                           {down(R, 0.0), up(R, 0.1), other(0.15), down(R, 0.2), up(R, 0.3)},
                           {}},
                      Case{"interruptionWhileArmed",
                           true,
                           {down(L, 0.0), other(0.7), up(L, 1.0)},
                           {{0.5, Gesture::armed(L)}, {0.7, disarmed}}},
                      Case{"commandShiftNeverGestures",
                           true,
                           {downWithCommand(R, 0.0), up(R, 0.1), downWithCommand(R, 0.2), up(R, 0.3)},
                           {}},
                      Case{"otherShiftWhileOneIsHeld",
                           true,
                           {down(R, 0.0), downWithCommand(L, 0.05), up(R, 0.1), down(R, 0.2), up(R, 0.3)},
                           {}},
                      Case{"releaseWithoutPressStaysIdle", true, {up(R, 0.0)}, {}},
                      // A lost release: the second press is not recorded, so its own release finds no press.
                      Case{"secondPressForgetsEverythingItselfIncluded",
                           true,
                           {down(R, 0.0), up(R, 0.1), down(R, 0.2), down(R, 0.25), up(R, 0.3), down(R, 0.4),
                            up(R, 0.45)},
                           {},
                           std::nullopt},
                      Case{"secondPressWhileArmedDisarms",
                           true,
                           {down(R, 0.0), down(L, 0.6)},
                           {{0.5, armedR}, {0.6, disarmed}}}),
    RowName());

INSTANTIATE_TEST_SUITE_P(
    WithExplicitTicks, GestureSequences,
    ::testing::Values(
        Case{"longPressBeforeArmedIsDelivered",
             false,
             {down(R, 0.0), up(R, 0.5)},
             {{0.5, Gesture::longPress(R)}}},
        Case{"releaseAtExpiryWhileArmed",
             false,
             {down(R, 0.0), tickAt(0.5), up(R, 2.0)},
             {{0.5, armedR}, {2.0, disarmed}}},
        Case{"releaseAtExpiryUnarmed", false, {down(R, 0.0), up(R, 2.0)}, {}},
        Case{"tickSchedule",
             false,
             {down(R, 0.0), tickAt(0.49), tickAt(0.5), tickAt(0.8), tickAt(2.0), tickAt(2.5)},
             {{0.5, armedR}, {2.0, disarmed}}},
        Case{"lateFirstTickExpiresSilently", false, {down(L, 0.0), tickAt(2.3), up(L, 2.4)}, {}},
        Case{"pressedAwaitsArming", false, {down(R, 4.0)}, {}, 4.5},
        Case{"armedAwaitsExpiry", false, {down(R, 4.0), tickAt(4.5)}, {{4.5, armedR}}, 6.0},
        Case{"expiredHasNoDeadline", false, {down(R, 4.0), tickAt(6.0)}, {}, std::nullopt},
        Case{"waitingForSecondTapHasNoDeadline", false, {down(R, 4.0), up(R, 4.1)}, {}, std::nullopt}),
    RowName());

TEST(TriggerGestureDetector, ExpiredPressKeepsThePendingFirstTapUntilReleased)
{
    TriggerGestureDetector detector;
    detector.handle(Input::trigger(R, true, false), 0.0);
    detector.handle(Input::trigger(R, false, false), 0.1);
    detector.handle(Input::trigger(R, true, false), 0.2);
    EXPECT_EQ(detector.tick(2.2), std::nullopt);
    EXPECT_TRUE(detector.isExpired());
    EXPECT_EQ(detector.firstTap(), (TriggerGestureDetector::Stamp{R, 0.1}));
    EXPECT_EQ(detector.handle(Input::trigger(R, false, false), 2.25), std::nullopt);
    EXPECT_EQ(detector, TriggerGestureDetector());
}

// The limits are inclusive. Thresholds and times in eighths of a second make the differences exact.
TEST(TriggerGestureDetector, LimitsCountAsInside)
{
    TriggerGestureDetector detector(0.25, 0.375, 0.5, 2.0);
    EXPECT_EQ(detector.handle(Input::trigger(L, true, false), 1.0), std::nullopt);
    EXPECT_EQ(detector.handle(Input::trigger(L, false, false), 1.25), std::nullopt);
    EXPECT_EQ(detector.handle(Input::trigger(L, true, false), 1.625), std::nullopt);
    EXPECT_EQ(detector.handle(Input::trigger(L, false, false), 1.875), Gesture::doubleTap(L));

    detector.handle(Input::trigger(R, true, false), 3.0);
    EXPECT_EQ(detector.tick(3.5), Gesture::armed(R));
    EXPECT_EQ(detector.tick(5.0), Gesture::disarmed());
}

TEST(TriggerGestureDetector, ThresholdsAreTheOwnersToSet)
{
    TriggerGestureDetector detector(0.1, 0.1, 1.0, 3.0);
    detector.handle(Input::trigger(L, true, false), 0.0);
    EXPECT_EQ(detector.handle(Input::trigger(L, false, false), 0.2), std::nullopt);
    EXPECT_EQ(detector.firstTap(), std::nullopt);
    detector.handle(Input::trigger(L, true, false), 1.0);
    EXPECT_EQ(detector.nextTick(), 2.0);
    EXPECT_EQ(detector.tick(2.0), Gesture::armed(L));
    EXPECT_EQ(detector.nextTick(), 4.0);
    EXPECT_EQ(detector.handle(Input::trigger(L, false, false), 3.9), Gesture::longPress(L));
}

TEST(TriggerGestureDetectorGesture, DisarmedCarriesNoSide)
{
    EXPECT_EQ(Gesture::disarmed(), Gesture::disarmed());
    EXPECT_NE(Gesture::armed(L), Gesture::armed(R));
    EXPECT_NE(Gesture::armed(L), Gesture::longPress(L));
}

struct EventCase
{
    const char *name;
    Input::EventKind kind;
    std::int64_t keyCode;
    std::uint64_t flags;
    Input expected;
};

class InputFromEvent : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(InputFromEvent, ReadsSideStateAndModifiers)
{
    const EventCase &c = GetParam();
    EXPECT_EQ(Input(c.kind, c.keyCode, c.flags), c.expected);
}

constexpr auto flagsChanged = Input::EventKind::flagsChanged;

INSTANTIATE_TEST_SUITE_P(
    Events, InputFromEvent,
    ::testing::Values(
        EventCase{"rightPress", flagsChanged, 60, ShiftKey::flags(R), Input::trigger(R, true, false)},
        EventCase{"rightRelease", flagsChanged, 60, ShiftKey::nonCoalesced, Input::trigger(R, false, false)},
        EventCase{"leftPress", flagsChanged, 56, ShiftKey::flags(L), Input::trigger(L, true, false)},
        EventCase{"leftPressWithRightHeld", flagsChanged, 56, 0x20106, Input::trigger(L, true, true)},
        EventCase{"rightReleaseWithLeftHeld", flagsChanged, 60, 0x20102, Input::trigger(R, false, true)},
        EventCase{"rightPressWithControl", flagsChanged, 60, 0x60104, Input::trigger(R, true, true)},
        EventCase{"leftPressWithOption", flagsChanged, 56, 0xA0102, Input::trigger(L, true, true)},
        EventCase{"rightPressWithCommand", flagsChanged, 60, 0x120104, Input::trigger(R, true, true)},
        EventCase{"capsLockAndFunctionDoNotCount", flagsChanged, 60, 0x830104,
                  Input::trigger(R, true, false)},
        EventCase{"commandKeyItself", flagsChanged, 55, 0x100108, Input::interrupt()},
        EventCase{"otherEventOfAShiftKeyCode", Input::EventKind::other, 60, ShiftKey::flags(R),
                  Input::interrupt()}),
    RowName());

} // namespace
