/*
 * Plays timed Shift key sequences to a DemoCoach and checks which hints it gives and when. Small
 * builders make the events, play turns each into a handle or tick call, and the hints come back
 * paired with their times. The hint for a lone tap is due only after a pause, so the coach names a
 * deadline and its owner has to call tick then. LateHintTimer plays that owner on a virtual clock,
 * so the pauses cost no real time.
 */
#include "TourPrinters.h"

#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/runtime/VirtualScheduler.h"
#include "TovrikCore/tour/DemoCoach.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using Hint = DemoCoach::Hint;
using Kind = DemoCoach::Kind;

constexpr auto L = TriggerSide::left;
constexpr auto R = TriggerSide::right;

constexpr std::uint64_t command = 0x100000;
constexpr std::int64_t letterA = 0;

// One event of the tour window, as the window hands it to the coach, or a late-hint check.
struct Event
{
    // The first three are Shift key changes; other stands for a letter or a click, and tick asks
    // for a late hint without any key event.
    enum Op { down, up, downWith, other, tick } op;
    // Has no effect for other and tick; their builders just fill in R.
    TriggerSide side = R;
    double at = 0;
    std::uint64_t extraFlags = 0;
};

Event down(TriggerSide side, double at)
{
    return {Event::down, side, at};
}
Event up(TriggerSide side, double at)
{
    return {Event::up, side, at};
}
// A Shift key going down while other modifiers (their flags given) are held.
Event downWith(TriggerSide side, double at, std::uint64_t flags)
{
    return {Event::downWith, side, at, flags};
}
Event other(double at)
{
    return {Event::other, R, at};
}
Event tickAt(double at)
{
    return {Event::tick, R, at};
}

// Pairs a hint with the time of the event that brought it out, so a hint given at the wrong moment
// fails a row just as a wrong hint does.
struct Heard
{
    double at;
    Hint hint;
    friend bool operator==(const Heard &, const Heard &) = default;
};

void PrintTo(const Heard &heard, std::ostream *os)
{
    *os << heard.at << ": ";
    PrintTo(heard.hint, os);
}

// The coach keeps its state between calls, so a test can play a sequence in pieces and look at the
// coach in between.
std::vector<Heard> play(DemoCoach &coach, const std::vector<Event> &events)
{
    std::vector<Heard> heard;
    for (const Event &event : events) {
        std::optional<Hint> hint;
        switch (event.op) {
        case Event::down:
            hint = coach.handle(false, ShiftKey::keyCode(event.side), ShiftKey::flags(event.side), event.at);
            break;
        case Event::up:
            // A release carries the same key code as its press; only the flags, which no longer
            // include those of the side, tell the two apart.
            hint = coach.handle(false, ShiftKey::keyCode(event.side), ShiftKey::nonCoalesced, event.at);
            break;
        case Event::downWith:
            hint = coach.handle(false, ShiftKey::keyCode(event.side),
                                ShiftKey::flags(event.side) | event.extraFlags, event.at);
            break;
        case Event::other:
            hint = coach.handle(true, letterA, 0, event.at);
            break;
        case Event::tick:
            hint = coach.tick(event.at);
            break;
        }
        // Silent events leave no trace, so an empty list means that the whole sequence gave no
        // hint.
        if (hint)
            heard.push_back({event.at, *hint});
    }
    return heard;
}

struct Case
{
    const char *name;
    TriggerSide side;
    Kind kind;
    std::vector<Event> events;
    std::vector<Heard> hints;
};

// Attempts on a step and the hints they give, in order; successful gestures give none.
TEST(DemoCoach, HintsFromKeySequences)
{
    const Kind tap = Kind::doubleTap, hold = Kind::hold;
    // The rows pin the limits. A press of 0.25 s is still a tap, 0.4 s is too slow for a tap and
    // too short for a hold, 0.5 s is a good hold, and exactly 2 s is too long. A lone tap released
    // at 0.1 is reported at 0.5, not at 0.49, and only once, so the tick at 0.6 is silent. A press
    // that comes after the pause reports the earlier tap itself and also starts a new attempt.
    const Case cases[] = {
        {"double tap", R, tap, {down(R, 0), up(R, 0.1), down(R, 0.3), up(R, 0.4), tickAt(5)}, {}},
        {"hold", R, hold, {down(R, 10.0), up(R, 10.5), tickAt(20)}, {}},
        {"hold of exactly two seconds", R, hold, {down(R, 10.0), up(R, 12.0)}, {{12.0, Hint::heldTooLong()}}},
        {"held too long on a tap step", L, tap, {down(L, 1), up(L, 4)}, {{4, Hint::heldTooLong()}}},
        {"lone tap, late check",
         R,
         tap,
         {down(R, 0), up(R, 0.1), tickAt(0.49), tickAt(0.5), tickAt(0.6)},
         {{0.5, Hint::tapTwice()}}},
        {"lone tap on a hold step",
         R,
         hold,
         {down(R, 0), up(R, 0.1), tickAt(0.5)},
         {{0.5, Hint::holdLonger()}}},
        {"lone tap of the other key",
         R,
         tap,
         {down(L, 0), up(L, 0.1), tickAt(0.5)},
         {{0.5, Hint::wrongSide(L)}}},
        {"quick tap of exactly 0.25 s stays a tap",
         L,
         tap,
         {down(L, 10.0), up(L, 10.25), tickAt(10.7)},
         {{10.7, Hint::tapTwice()}}},
        {"second press 0.25 s after", R, tap, {down(R, 0), up(R, 0.1), down(R, 0.35), up(R, 0.45)}, {}},
        {"second press 0.5 s after",
         R,
         tap,
         {down(R, 0), up(R, 0.1), down(R, 0.6), up(R, 0.7), tickAt(1.2)},
         {{0.6, Hint::tapTwice()}, {1.2, Hint::tapTwice()}}},
        {"lone tap reported at the next press on a hold step",
         R,
         hold,
         {down(R, 0), up(R, 0.1), down(R, 1.0), up(R, 1.6)},
         {{1.0, Hint::holdLonger()}}},
        {"then the other key", R, tap, {down(L, 0), up(L, 0.1), down(R, 0.2)}, {{0.2, Hint::wrongSide(L)}}},
        {"too slow for a tap", R, tap, {down(R, 0), up(R, 0.4)}, {{0.4, Hint::tooSlow()}}},
        {"too short for a hold", R, hold, {down(R, 0), up(R, 0.4)}, {{0.4, Hint::holdLonger()}}},
        {"slow second press",
         L,
         tap,
         {down(L, 0), up(L, 0.1), down(L, 0.2), up(L, 0.6)},
         {{0.6, Hint::tooSlow()}}},
        {"both Shift keys",
         R,
         tap,
         {down(L, 0), downWith(R, 0.1, ShiftKey::deviceBit(L))},
         {{0.1, Hint::oneAtATime()}}},
        {"Command with nothing pending", R, tap, {downWith(R, 0, command)}, {}},
        {"Command during a lone tap",
         R,
         tap,
         {down(R, 0), up(R, 0.1), downWith(R, 0.2, command), tickAt(1)},
         {{0.2, Hint::interrupted()}}},
        {"a letter between two taps",
         R,
         tap,
         {down(R, 0), up(R, 0.1), other(0.15), down(R, 0.2), up(R, 0.3)},
         {{0.15, Hint::interrupted()}}},
        {"a letter during a press",
         R,
         hold,
         {down(R, 0), other(0.3), up(R, 0.7)},
         {{0.3, Hint::interrupted()}}},
        {"a click with nothing pending", R, tap, {other(0), tickAt(1)}, {}},
        {"a release with no press clears a lone tap",
         R,
         tap,
         {down(R, 0), up(R, 0.1), up(L, 0.2), tickAt(1)},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh coach for each row, since a tap left pending by one row would give its hint in
        // the next.
        DemoCoach coach(c.side, c.kind);
        EXPECT_EQ(play(coach, c.events), c.hints);
    }
}

TEST(DemoCoach, PendingDeadlineOnlyForALoneTap)
{
    DemoCoach coach(R, Kind::doubleTap);
    EXPECT_EQ(coach.pendingDeadline(), std::nullopt);
    play(coach, {down(R, 0)});
    EXPECT_EQ(coach.pendingDeadline(), std::nullopt) << "a press is pending, not a lone tap";
    play(coach, {up(R, 0.1)});
    ASSERT_TRUE(coach.pendingDeadline());
    // The release at 0.1 plus a pause of 0.4 s; a sum of doubles, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(*coach.pendingDeadline(), 0.5);
    play(coach, {down(R, 0.3)});
    // The second press came within the pause, so the lone tap has become part of a double tap and
    // no late hint is due.
    EXPECT_EQ(coach.pendingDeadline(), std::nullopt);
    play(coach, {up(R, 0.4)});
    EXPECT_EQ(coach.pendingDeadline(), std::nullopt);
    // reset tells whether anything was pending; after a completed double tap nothing is.
    EXPECT_FALSE(coach.reset());
}

TEST(DemoCoach, ResetForgetsWhatWasPending)
{
    DemoCoach coach(L, Kind::hold);
    EXPECT_EQ(coach.side(), L);
    EXPECT_EQ(coach.kind(), Kind::hold);
    play(coach, {down(L, 0), up(L, 0.1)});
    EXPECT_TRUE(coach.reset());
    EXPECT_EQ(coach.pendingDeadline(), std::nullopt);
    // Far past the old deadline of 20.5 or 0.5 alike, so silence here shows that the tap itself
    // was forgotten.
    EXPECT_EQ(coach.tick(10), std::nullopt);
    play(coach, {down(L, 20)});
    EXPECT_TRUE(coach.reset());
    // Without the reset this release after 0.1 s would leave a lone tap pending; now it has no
    // press to belong to.
    EXPECT_EQ(play(coach, {up(L, 20.1)}), std::vector<Heard>{}) << "the release of a forgotten press";
}

// The owner's late-hint timer, as the tour window runs it: after every event the timer is set to
// the coach's deadline, and when it fires the coach is asked for the late hint at that moment.
class LateHintTimer
{
public:
    // Only a reference is kept, so the coach must outlive the timer.
    explicit LateHintTimer(DemoCoach &coach) : m_coach(coach) {}

    void feed(const Event &event)
    {
        // Time moves first, so that a deadline before this event fires before the coach sees the
        // event, as it would with a real clock.
        advanceTo(event.at);
        for (const Heard &h : play(m_coach, {event}))
            heard.push_back(h);
        m_timer.cancel();
        // The cancelled token is spent; a new sleep needs a fresh one or it would count as
        // cancelled from the start.
        m_timer = CancelToken();
        if (const std::optional<double> deadline = m_coach.pendingDeadline())
            fireAt(*deadline, m_timer);
    }
    void advanceTo(double at)
    {
        // The clock only goes forward: an event at the present moment advances nothing.
        if (at > m_scheduler.uptime())
            m_scheduler.advance(at - m_scheduler.uptime());
        QCoreApplication::processEvents(); // cancelled timers wind up
    }

    std::vector<Heard> heard;

private:
    // The token is taken by value because feed replaces m_timer while this coroutine sleeps; a
    // reference would then show the new timer's token.
    QCoro::Task<> fireAt(double deadline, CancelToken token)
    {
        // A sleep that was cancelled yields false, and the coach is not asked. The lower bound of
        // zero covers a deadline that has already passed.
        if (!co_await m_scheduler.sleep(std::max(0.0, deadline - m_scheduler.uptime()), token))
            co_return;
        if (const std::optional<Hint> hint = m_coach.tick(m_scheduler.uptime()))
            heard.push_back({m_scheduler.uptime(), *hint});
    }

    DemoCoach &m_coach;
    VirtualScheduler m_scheduler{0.0};
    CancelToken m_timer;
};

TEST(DemoCoach, LateHintComesFromTheTimerOnVirtualTime)
{
    DemoCoach coach(R, Kind::doubleTap);
    LateHintTimer timer(coach);

    timer.feed(down(R, 1.0));
    timer.feed(up(R, 1.1));
    // The release at 1.1 sets the deadline to 1.5, so 1.35 is still inside the pause, and so is
    // the press at 1.4 that cancels it.
    timer.advanceTo(1.35);
    EXPECT_TRUE(timer.heard.empty()) << "the pause has not run out";
    timer.feed(down(R, 1.4)); // a double tap after all: the timer is dropped
    timer.feed(up(R, 1.5));
    timer.advanceTo(3.0);
    EXPECT_TRUE(timer.heard.empty());

    timer.feed(down(L, 4.0));
    timer.feed(up(L, 4.1));
    timer.advanceTo(6.0);
    ASSERT_EQ(timer.heard.size(), 1u);
    EXPECT_EQ(timer.heard[0].hint, Hint::wrongSide(L));
    // 4.1 plus the pause of 0.4 s. The clock got there in several steps of doubles, so a small
    // error is allowed.
    EXPECT_NEAR(timer.heard[0].at, 4.5, 1e-9);
}

} // namespace
