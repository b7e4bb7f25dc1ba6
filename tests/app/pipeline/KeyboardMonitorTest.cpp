// The keyboard monitor over a fake tap and virtual time: what the user does with the keys, the
// mouse and the wheel, and which callbacks and deadlines follow.
#include "Tovrik/pipeline/KeyboardMonitor.h"
#include "RowName.h"
#include "Tovrik/desktop/fake/FakeKeyTap.h"
#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using Gesture = TriggerGestureDetector::Gesture;

// A start other than zero keeps a real clock reading apart from the 0.0 that lastKeyDown() holds
// before any key down. Step times are offsets from it, so a step at 0.5 happens at 1000.5.
constexpr double t0 = 1000.0; // the virtual clock's start

// Press and release share one event type and key code; only the flags tell them apart. A press
// carries the side's flags, a release just nonCoalesced, and extraFlags is added to either. The
// zero timestamp is a placeholder that play() overwrites; a test that injects the event itself has
// to set it.
TapEvent shift(TriggerSide side, bool down, std::uint64_t extraFlags = 0)
{
    return {TapEvent::flagsChanged, ShiftKey::keyCode(side),
            (down ? ShiftKey::flags(side) : ShiftKey::nonCoalesced) | extraFlags, 0};
}

TapEvent other(std::uint32_t type, std::int64_t keyCode = 0)
{
    return {type, keyCode, ShiftKey::nonCoalesced, 0};
}

// One step of a script: at `at` seconds after t0, the event (or, without one, just the time).
struct Step
{
    // Steps must be listed in time order, because play() moves the clock by the difference from
    // the current time.
    double at;
    std::optional<TapEvent> event;
};

// The gestures are compared as a whole list, so a missing, extra or reordered one fails the case.
// triggerDowns is counted apart from them: in the table it equals the number of Shift presses,
// even where no gesture results.
struct ScriptCase
{
    const char *name;
    std::vector<Step> steps;
    std::vector<Gesture> gestures;
    int triggerDowns;
};

using Rows::PrintTo;

class MonitorFixture
{
public:
    MonitorFixture()
    {
        monitor = std::make_unique<KeyboardMonitor>(tap, scheduler);
        monitor->onGesture = [this](const Gesture &gesture) { gestures.push_back(gesture); };
        monitor->onTriggerDown = [this] { ++triggerDowns; };
    }

    // Moves virtual time to `at` (running the due deadlines), then delivers the event stamped then.
    void play(const Step &step)
    {
        // advance() takes a duration, so the target is turned into a difference: with the clock at
        // 1000.1, a step at 0.3 advances by about 0.2. Deadlines that fall before the step
        // therefore run before its event is delivered.
        scheduler.advance(t0 + step.at - scheduler.uptime());
        QCoreApplication::processEvents();
        if (step.event) {
            // The step belongs to the constant test parameter, so a copy is stamped.
            TapEvent event = *step.event;
            event.timestamp = t0 + step.at;
            tap.inject(event);
        }
    }

    FakeKeyTap tap;
    VirtualScheduler scheduler{t0};
    // Declared after the tap and the scheduler it is built on, so it is destroyed before them.
    // Being a pointer, it can also be released in the middle of a test.
    std::unique_ptr<KeyboardMonitor> monitor;
    std::vector<Gesture> gestures;
    int triggerDowns = 0;
};

class KeyboardMonitorScript : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(KeyboardMonitorScript, ReportsWhatTheUserDid)
{
    const ScriptCase &c = GetParam();
    MonitorFixture f;
    ASSERT_TRUE(f.monitor->start());
    for (const Step &step : c.steps)
        f.play(step);
    EXPECT_EQ(f.gestures, c.gestures);
    EXPECT_EQ(f.triggerDowns, c.triggerDowns);
}

const TriggerSide L = TriggerSide::left;
const TriggerSide R = TriggerSide::right;

// The timings sit around two deadlines counted from the press: a hold arms at 0.5 seconds and
// expires at 2.0. A press at 0 released at 1.2 is thus armed, then a long press. With the release
// at 3.0, the single advance to 2.5 crosses both deadlines, giving armed and disarmed, and the
// release adds nothing. In the click case, advancing to 0.6 arms the hold before the click
// arrives. The interrupted taps reuse the times of the double tap, so only the event at 0.2 can
// account for the missing gesture.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyboardMonitorScript,
    ::testing::Values(
        ScriptCase{
            "RightDoubleTap",
            {{0.0, shift(R, true)}, {0.1, shift(R, false)}, {0.3, shift(R, true)}, {0.4, shift(R, false)}},
            {Gesture::doubleTap(R)},
            2},
        ScriptCase{"LeftHoldArmsOnTheDeadlineThenLongPress",
                   {{0.0, shift(L, true)}, {0.5, std::nullopt}, {1.2, shift(L, false)}},
                   {Gesture::armed(L), Gesture::longPress(L)},
                   1},
        ScriptCase{"HoldKeptTooLongDisarmsAndTheReleaseReportsNothing",
                   {{0.0, shift(R, true)}, {2.5, std::nullopt}, {3.0, shift(R, false)}},
                   {Gesture::armed(R), Gesture::disarmed()},
                   1},
        ScriptCase{"AnotherKeyBetweenTapsInterrupts",
                   {{0.0, shift(R, true)},
                    {0.1, shift(R, false)},
                    {0.2, other(TapEvent::keyDown, TapEvent::otherKeyBase + 38)},
                    {0.3, shift(R, true)},
                    {0.4, shift(R, false)}},
                   {},
                   2},
        ScriptCase{"ClickWhileArmedDisarms",
                   {{0.0, shift(L, true)}, {0.6, other(TapEvent::leftMouseDown)}, {0.8, shift(L, false)}},
                   {Gesture::armed(L), Gesture::disarmed()},
                   1},
        ScriptCase{"ScrollBetweenTapsInterrupts",
                   {{0.0, shift(R, true)},
                    {0.1, shift(R, false)},
                    {0.2, other(TapEvent::scrollWheel)},
                    {0.3, shift(R, true)},
                    {0.4, shift(R, false)}},
                   {},
                   2},
        ScriptCase{"DragBetweenTapsInterrupts",
                   {{0.0, shift(R, true)},
                    {0.1, shift(R, false)},
                    {0.2, other(TapEvent::rightMouseDragged)},
                    {0.3, shift(R, true)},
                    {0.4, shift(R, false)}},
                   {},
                   2},
        ScriptCase{"ShiftWithControlStillCallsTriggerDownButMakesNoGesture",
                   {{0.0, shift(R, true, TapEvent::controlFlag)},
                    {0.1, shift(R, false, TapEvent::controlFlag)},
                    {0.3, shift(R, true, TapEvent::controlFlag)},
                    {0.4, shift(R, false, TapEvent::controlFlag)}},
                   {},
                   2},
        ScriptCase{"TapDisabledNotificationsAreNotInput",
                   {{0.0, shift(R, true)},
                    {0.1, shift(R, false)},
                    {0.2, other(KeyboardMonitor::tapDisabledByTimeout)},
                    {0.3, shift(R, true)},
                    {0.4, shift(R, false)}},
                   {Gesture::doubleTap(R)},
                   2}),
    RowName());

TEST(KeyboardMonitor, KeyDownNotesTheClockTimeEvenWhileShiftIsHeld)
{
    MonitorFixture f;
    ASSERT_TRUE(f.monitor->start());
    EXPECT_EQ(f.monitor->lastKeyDown(), 0.0);
    f.play({0.0, shift(R, true)});
    EXPECT_EQ(f.monitor->lastKeyDown(), 0.0) << "a Shift key is a flags change, not a key down";
    // The event is injected directly instead of through play(), which would stamp it with the
    // clock's own time and hide the difference being tested.
    f.scheduler.setTime(t0 + 0.2);
    TapEvent key = other(TapEvent::keyDown, TapEvent::otherKeyBase + 40);
    key.timestamp = t0 + 0.1; // stamped earlier than it is read: the clock counts, not the stamp
    f.tap.inject(key);
    EXPECT_DOUBLE_EQ(f.monitor->lastKeyDown(), t0 + 0.2);
    EXPECT_FALSE(f.monitor->detector().press()) << "the key down interrupted the press";
}

TEST(KeyboardMonitor, HoldDeadlineIsArmedThenRearmedThenGone)
{
    MonitorFixture f;
    ASSERT_TRUE(f.monitor->start());
    f.play({0.0, shift(R, true)});
    EXPECT_TRUE(f.monitor->isTickPending());
    // The checks bracket each deadline: nothing at 0.49 and armed at 0.5, then still one gesture
    // at 1.99 and disarmed at 2.0. The expiry counts from the press, not from the arming.
    f.play({0.49, std::nullopt});
    EXPECT_TRUE(f.gestures.empty());
    f.play({0.5, std::nullopt});
    EXPECT_EQ(f.gestures, std::vector<Gesture>{Gesture::armed(R)});
    EXPECT_TRUE(f.monitor->isTickPending()) << "re-armed for the expiry";
    f.play({1.99, std::nullopt});
    EXPECT_EQ(f.gestures.size(), 1u);
    f.play({2.0, std::nullopt});
    EXPECT_EQ(f.gestures, (std::vector<Gesture>{Gesture::armed(R), Gesture::disarmed()}));
    EXPECT_FALSE(f.monitor->isTickPending()) << "no timer after expiry until the next press";
    EXPECT_EQ(f.scheduler.sleeperCount(), 0);
}

// A busy program reads a quick tap's release only after the arming deadline has passed: the
// release, which came first, decides, so the tap still counts towards a double tap and no hold is
// armed in between.
TEST(KeyboardMonitor, AReleaseReadAfterTheDeadlineIsJudgedBeforeIt)
{
    MonitorFixture f;
    ASSERT_TRUE(f.monitor->start());
    f.play({0.0, shift(R, true)});
    TapEvent release = shift(R, false);
    release.timestamp = t0 + 0.2;
    // arrive() leaves the release waiting in the tap, while inject() is used where the monitor
    // should see an event at once. The stamp of 0.2 lies before the 0.5 deadline, although the
    // event is read after it.
    f.tap.arrive(release);
    f.play({0.5, std::nullopt}); // the deadline passes while the program is busy
    f.tap.deliverPending();      // its event loop comes round to what waited
    // The clock already stands at 0.5, so this advances by zero and only delivers the second
    // press, 0.3 seconds after the stamped release.
    f.play({0.5, shift(R, true)});
    f.play({0.55, shift(R, false)});
    EXPECT_EQ(f.gestures, std::vector<Gesture>{Gesture::doubleTap(R)});
}

TEST(KeyboardMonitor, ZeroDelayTicksOnTheNextPassWhilePressed)
{
    MonitorFixture f;
    f.play({0.0, std::nullopt});
    f.monitor->scheduleTick(0.0);
    EXPECT_FALSE(f.monitor->isTickPending()) << "no press, no timer";
    ASSERT_TRUE(f.monitor->start());
    f.play({0.0, shift(L, true)});
    f.scheduler.setTime(t0 + 0.7); // past the arming deadline, but the timer still waits for 0.5 s
    f.monitor->scheduleTick(0.0);
    // Advancing by zero leaves the clock at 0.7 but lets a sleeper that is already due run. The
    // single armed gesture expected below also shows that the hold is not armed twice.
    f.scheduler.advance(0.0);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.gestures, std::vector<Gesture>{Gesture::armed(L)});
}

TEST(KeyboardMonitor, StartsOneTapAndRetriesAfterAFailure)
{
    MonitorFixture f;
    f.tap.failStart = true;
    EXPECT_FALSE(f.monitor->start());
    EXPECT_FALSE(f.monitor->isStarted());
    f.tap.failStart = false;
    EXPECT_TRUE(f.monitor->start());
    EXPECT_TRUE(f.monitor->start());
    // Three calls to start() make two attempts on the tap: the failed one and the first successful
    // one.
    EXPECT_EQ(f.tap.startAttempts, 2) << "the second successful start found the tap running";
}

TEST(KeyboardMonitor, ReleasingTheMonitorStopsTheTapAndItsDeadline)
{
    MonitorFixture f;
    ASSERT_TRUE(f.monitor->start());
    f.play({0.0, shift(R, true)});
    // Makes sure a deadline is really waiting, or the checks after the release of the monitor
    // would prove nothing.
    ASSERT_TRUE(f.monitor->isTickPending());
    f.monitor.reset();
    EXPECT_FALSE(f.tap.isRunning());
    f.play({0.6, shift(R, false)}); // would reach a freed monitor through a dangling callback
    // The steps at 0.6 and 3.0 carry the clock past both the arming and the expiry times, so a
    // deadline that outlived the monitor would have come due. The sleeper count shows that none is
    // left waiting.
    f.play({3.0, std::nullopt});
    EXPECT_TRUE(f.gestures.empty());
    EXPECT_EQ(f.scheduler.sleeperCount(), 0);
}

} // namespace
