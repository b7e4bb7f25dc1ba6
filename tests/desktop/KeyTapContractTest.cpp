// One contract for the key tap, run against the fake tap and against the real X RECORD tap in the
// test's own X session: keys driven by keycode must reach the gesture detector through the
// keyboard monitor as the user meant them, and the program's own synthetic keys must not.
#include "DesktopWait.h"
#include "XTestKeys.h"

#include "Tovrik/desktop/fake/FakeKeyPoster.h"
#include "Tovrik/desktop/fake/FakeKeyTap.h"
#include "Tovrik/desktop/x11/X11KeyPoster.h"
#include "Tovrik/desktop/x11/X11KeyTap.h"
#include "Tovrik/pipeline/KeyboardMonitor.h"
#include "TovrikCore/gesture/ShiftKey.h"
#include "TovrikCore/runtime/Clock.h"
#include "TovrikCore/runtime/Scheduler.h"

#include <QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using Gesture = TriggerGestureDetector::Gesture;

// Keycodes of Xvfb's default keyboard map. Shift_R is driven by its own keycode: asking for the
// keysym (xdotool keydown Shift_R) presses Shift_L too on this map.
constexpr unsigned shiftLeftKeycode = 50;
constexpr unsigned shiftRightKeycode = 62;
constexpr unsigned letterAKeycode = 38;

// The user's hands: presses keys by keycode on one backend.
class Backend
{
public:
    virtual ~Backend() = default;
    virtual KeyTap &tap() = 0;
    virtual KeyPoster &poster() = 0;
    virtual void key(unsigned keycode, bool press) = 0;
    // A held key as the server repeats it: several presses without a release in between.
    virtual void repeatedPresses(unsigned keycode, int count) = 0;
};

class FakeBackend final : public Backend
{
public:
    KeyTap &tap() override { return m_tap; }
    KeyPoster &poster() override { return m_poster; }

    void key(unsigned keycode, bool press) override
    {
        const double now = Clock::system().uptime();
        if (keycode == shiftLeftKeycode || keycode == shiftRightKeycode) {
            const TriggerSide side = keycode == shiftLeftKeycode ? TriggerSide::left : TriggerSide::right;
            (side == TriggerSide::left ? m_leftDown : m_rightDown) = press;
            std::uint64_t flags = ShiftKey::nonCoalesced;
            if (m_leftDown)
                flags |= ShiftKey::flags(TriggerSide::left);
            if (m_rightDown)
                flags |= ShiftKey::flags(TriggerSide::right);
            m_tap.inject({TapEvent::flagsChanged, ShiftKey::keyCode(side), flags, now});
        } else if (press) {
            m_tap.inject({TapEvent::keyDown, TapEvent::otherKeyBase + keycode, ShiftKey::nonCoalesced, now});
        }
    }

    void repeatedPresses(unsigned keycode, int) override { key(keycode, true); }

private:
    FakeKeyTap m_tap;
    FakeKeyPoster m_poster; // posts nothing the tap could see
    bool m_leftDown = false;
    bool m_rightDown = false;
};

class X11Backend final : public Backend
{
public:
    X11Backend() : m_tap(Clock::system()), m_poster(Scheduler::system()) {}
    bool ok() const { return m_keys.ok(); }

    KeyTap &tap() override { return m_tap; }
    KeyPoster &poster() override { return m_poster; }
    void key(unsigned keycode, bool press) override { m_keys.key(keycode, press); }
    void repeatedPresses(unsigned keycode, int count) override { m_keys.repeatedPresses(keycode, count); }

private:
    X11KeyTap m_tap;
    X11KeyPoster m_poster;
    XTestKeys m_keys;
};

enum class Kind { fake, x11 };

void PrintTo(Kind kind, std::ostream *os)
{
    *os << (kind == Kind::fake ? "Fake" : "X11");
}

class KeyTapContract : public ::testing::TestWithParam<Kind>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Kind::fake) {
            backend = std::make_unique<FakeBackend>();
        } else {
            auto x11 = std::make_unique<X11Backend>();
            ASSERT_TRUE(x11->ok()) << "no X display: run inside scripts/with-desktop-session.sh";
            backend = std::move(x11);
        }
        monitor = std::make_unique<KeyboardMonitor>(backend->tap(), Scheduler::system());
        monitor->onGesture = [this](const Gesture &gesture) { gestures.push_back(gesture); };
        monitor->onTriggerDown = [this] { ++triggerDowns; };
        ASSERT_TRUE(monitor->start());
    }

    // A press and its release straight after. Gestures are judged on the events' own times, so
    // the script leaves no room between the events of a tap or a double tap: a busy machine
    // then cannot stretch them past the tap limits.
    void tap(unsigned keycode)
    {
        backend->key(keycode, true);
        backend->key(keycode, false);
    }

    static void pause(int ms)
    {
        waitUntil([] { return false; }, ms);
    }

    // Waits for a left double tap as a marker: once it arrives, every earlier event has been
    // delivered too (the tap keeps the server's order), so what did not arrive never will.
    bool drain()
    {
        const size_t before = gestures.size();
        pause(400); // longer than the gap, so the marker does not pair with an earlier tap
        tap(shiftLeftKeycode);
        tap(shiftLeftKeycode);
        const bool arrived = waitUntil([&] { return gestures.size() > before; });
        if (arrived && gestures.back() == Gesture::doubleTap(TriggerSide::left))
            gestures.pop_back();
        return arrived;
    }

    std::unique_ptr<Backend> backend;
    std::unique_ptr<KeyboardMonitor> monitor;
    std::vector<Gesture> gestures;
    int triggerDowns = 0;
};

TEST_P(KeyTapContract, RightShiftDoubleTapReachesTheDetector)
{
    tap(shiftRightKeycode);
    tap(shiftRightKeycode);
    EXPECT_TRUE(waitUntil([&] { return !gestures.empty(); }));
    EXPECT_EQ(gestures, std::vector<Gesture>{Gesture::doubleTap(TriggerSide::right)});
    EXPECT_EQ(triggerDowns, 2);
}

TEST_P(KeyTapContract, HoldArmsThenLetGoIsALongPress)
{
    backend->key(shiftLeftKeycode, true);
    EXPECT_TRUE(waitUntil([&] { return !gestures.empty(); }));
    backend->key(shiftLeftKeycode, false);
    EXPECT_TRUE(waitUntil([&] { return gestures.size() >= 2; }));
    EXPECT_EQ(gestures, (std::vector<Gesture>{Gesture::armed(TriggerSide::left),
                                              Gesture::longPress(TriggerSide::left)}));
}

TEST_P(KeyTapContract, AnotherKeyBetweenTheTapsInterrupts)
{
    tap(shiftRightKeycode);
    tap(letterAKeycode);
    tap(shiftRightKeycode);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(gestures.empty());
    EXPECT_GT(monitor->lastKeyDown(), 0.0);
}

TEST_P(KeyTapContract, RepeatsOfAHeldKeyAreOneKeyDown)
{
    int keyDowns = 0;
    KeyTap &tap = backend->tap();
    tap.stop(); // listen directly, behind the monitor's back
    ASSERT_TRUE(tap.start([&](const TapEvent &event) { keyDowns += event.type == TapEvent::keyDown; }));
    backend->repeatedPresses(letterAKeycode, 5);
    backend->key(letterAKeycode, false);
    backend->key(letterAKeycode, true);
    backend->key(letterAKeycode, false);
    EXPECT_TRUE(waitUntil([&] { return keyDowns >= 2; }));
    pause(100);
    EXPECT_EQ(keyDowns, 2) << "one press held with repeats, then one more press";
}

TEST_P(KeyTapContract, AKeyHeldPastTheRepeatDelayIsOneKeyDown)
{
    int keyDowns = 0;
    KeyTap &tap = backend->tap();
    tap.stop();
    ASSERT_TRUE(tap.start([&](const TapEvent &event) { keyDowns += event.type == TapEvent::keyDown; }));
    backend->key(letterAKeycode, true);
    pause(1200); // the server starts repeating after 660 ms
    backend->key(letterAKeycode, false);
    EXPECT_TRUE(waitUntil([&] { return keyDowns >= 1; }));
    pause(100);
    EXPECT_EQ(keyDowns, 1);
}

TEST_P(KeyTapContract, AHandlerMayStopTheTapAndItStartsAgain)
{
    KeyTap &tap = backend->tap();
    tap.stop();
    int seen = 0;
    ASSERT_TRUE(tap.start([&](const TapEvent &) {
        ++seen;
        tap.stop();
    }));
    backend->key(letterAKeycode, true);
    backend->key(shiftRightKeycode, true);
    backend->key(shiftRightKeycode, false);
    backend->key(letterAKeycode, false);
    EXPECT_TRUE(waitUntil([&] { return seen >= 1; }));
    pause(100);
    EXPECT_EQ(seen, 1) << "nothing is delivered once the tap is stopped";
    EXPECT_FALSE(tap.isRunning());

    std::vector<TapEvent> events;
    ASSERT_TRUE(tap.start([&](const TapEvent &event) { events.push_back(event); }));
    backend->key(shiftRightKeycode, true);
    backend->key(shiftRightKeycode, false);
    ASSERT_TRUE(waitUntil([&] { return events.size() >= 2; }));
    EXPECT_EQ(events[0].type, TapEvent::flagsChanged);
    EXPECT_EQ(events[0].keyCode, ShiftKey::rightKeyCode);
    EXPECT_EQ(events[0].flags, ShiftKey::flags(TriggerSide::right));
    EXPECT_EQ(events[1].flags, ShiftKey::nonCoalesced);
    EXPECT_NEAR(events[0].timestamp, Clock::system().uptime(), 5.0) << "stamped on the monotonic clock";
}

TEST_P(KeyTapContract, OurOwnCopyStrokeIsNotTheUsers)
{
    tap(shiftRightKeycode);
    ASSERT_TRUE(QCoro::waitFor(backend->poster().post(EditKey::copy, QString())));
    tap(shiftRightKeycode);
    EXPECT_TRUE(waitUntil([&] { return !gestures.empty(); }));
    EXPECT_EQ(gestures, std::vector<Gesture>{Gesture::doubleTap(TriggerSide::right)})
        << "the posted Ctrl+C must neither interrupt the gesture";
    EXPECT_EQ(monitor->lastKeyDown(), 0.0) << "nor count as a key the user pressed";
}

INSTANTIATE_TEST_SUITE_P(Backends, KeyTapContract, ::testing::Values(Kind::fake, Kind::x11),
                         [](const auto &info) {
                             return std::string(info.param == Kind::fake ? "Fake" : "X11");
                         });

} // namespace
