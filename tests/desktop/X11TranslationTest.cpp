// The X layer's pure parts: the server clock and the translation of X device events into the
// program's key space.
#include "Tovrik/desktop/ScreenCoordinates.h"
#include "Tovrik/desktop/x11/PostedKeys.h"
#include "Tovrik/desktop/x11/QtScreenLayout.h"
#include "Tovrik/desktop/x11/ServerClock.h"
#include "Tovrik/desktop/x11/X11EventTranslator.h"
#include "TovrikCore/gesture/ShiftKey.h"

#include <gtest/gtest.h>

namespace {

using Role = X11EventTranslator::KeyRole;
using X = X11EventTranslator;

TEST(ServerClock, LearnsTheOffsetFromTheFastestEventAndSurvivesTheWrap)
{
    ServerClock clock;
    // Server clock 4 294 967 000 ms (just before the 32-bit wrap) is our 100.000 s.
    const std::uint32_t base = 4294967000u;
    EXPECT_DOUBLE_EQ(clock.toUptime(base, 100.005), 100.005) << "the first event is taken as instant";
    EXPECT_NEAR(clock.toUptime(base + 10, 100.012), 100.012, 1e-9) << "faster: a new estimate";
    // The estimate now says server time base+10 is our 100.002. 500 ms later the server's clock
    // has wrapped, and this event arrived 28 ms after it happened.
    EXPECT_NEAR(clock.toUptime(base + 510, 100.540), 100.512, 1e-9);
    // A server clock stepped far off starts over instead of placing events in the past.
    EXPECT_NEAR(clock.toUptime(base + 60000, 100.6), 100.6, 1e-9);
}

// A busy program reads a Shift press 0.78 s late, its release 0.637 s later (server time) right
// behind it. The release came through faster, but while the key is held the press's scale stays:
// the hold keeps its length instead of turning into a tap. Once let go, the faster estimate holds.
TEST(ServerClock, AHeldKeyKeepsTheScaleOfItsPress)
{
    ServerClock clock;
    const std::uint32_t base = 7000000;
    const double press = clock.toUptime(base, 50.780);
    const double release = clock.toUptime(base + 637, 50.790, true);
    EXPECT_NEAR(release - press, 0.637, 1e-9);
    // The next event, 4.363 s after the release, comes through as fast as the release did.
    EXPECT_NEAR(clock.toUptime(base + 5000, 55.153), 55.153, 1e-9);
    // A server clock stepped far off is followed even while a key is held.
    EXPECT_NEAR(clock.toUptime(base + 60000, 56.0, true), 56.0, 1e-9);
}

TEST(X11EventTranslator, TranslatesKeysButtonsAndMotion)
{
    X translator;
    translator.setRole(50, Role::shiftLeft);
    translator.setRole(62, Role::shiftRight);
    translator.setRole(37, Role::controlLeft);

    struct Step
    {
        const char *what;
        int type;
        unsigned detail;
        std::optional<TapEvent> expected;
    };
    const std::uint64_t nc = ShiftKey::nonCoalesced;
    const std::uint64_t left = ShiftKey::flags(TriggerSide::left);
    const std::uint64_t right = ShiftKey::flags(TriggerSide::right);
    const std::vector<Step> steps = {
        {"right Shift down", X::keyPress, 62, TapEvent{TapEvent::flagsChanged, 60, right, 1}},
        {"its autorepeat", X::keyPress, 62, std::nullopt},
        {"left Shift down too", X::keyPress, 50, TapEvent{TapEvent::flagsChanged, 56, left | right, 1}},
        {"right Shift up", X::keyRelease, 62, TapEvent{TapEvent::flagsChanged, 60, left, 1}},
        {"left Shift up", X::keyRelease, 50, TapEvent{TapEvent::flagsChanged, 56, nc, 1}},
        {"a release never pressed", X::keyRelease, 50, std::nullopt},
        {"Control down", X::keyPress, 37,
         TapEvent{TapEvent::flagsChanged, 59, nc | TapEvent::controlFlag | 0x1, 1}},
        {"a letter with Control", X::keyPress, 38,
         TapEvent{TapEvent::keyDown, TapEvent::otherKeyBase + 38, nc | TapEvent::controlFlag | 0x1, 1}},
        {"its release is not tapped", X::keyRelease, 38, std::nullopt},
        {"Control up", X::keyRelease, 37, TapEvent{TapEvent::flagsChanged, 59, nc, 1}},
        {"a plain move", X::motionNotify, 0, std::nullopt},
        {"left button", X::buttonPress, 1, TapEvent{TapEvent::leftMouseDown, 0, nc, 1}},
        {"a drag", X::motionNotify, 0, TapEvent{TapEvent::leftMouseDragged, 0, nc, 1}},
        {"left button up", X::buttonRelease, 1, TapEvent{TapEvent::leftMouseUp, 0, nc, 1}},
        {"right button", X::buttonPress, 3, TapEvent{TapEvent::rightMouseDown, 0, nc, 1}},
        {"right drag", X::motionNotify, 0, TapEvent{TapEvent::rightMouseDragged, 0, nc, 1}},
        {"right button up", X::buttonRelease, 3, TapEvent{TapEvent::rightMouseUp, 0, nc, 1}},
        {"middle button", X::buttonPress, 2, TapEvent{TapEvent::otherMouseDown, 0, nc, 1}},
        {"middle drag", X::motionNotify, 0, TapEvent{TapEvent::otherMouseDragged, 0, nc, 1}},
        {"middle button up", X::buttonRelease, 2, TapEvent{TapEvent::otherMouseUp, 0, nc, 1}},
        {"wheel down", X::buttonPress, 5, TapEvent{TapEvent::scrollWheel, 0, nc, 1}},
        {"wheel release", X::buttonRelease, 5, std::nullopt},
        {"the move after it", X::motionNotify, 0, std::nullopt},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(translator.translate(step.type, step.detail, 1.0), step.expected);
    }
}

TEST(X11EventTranslator, OwnKeysAreTrackedButNotDelivered)
{
    X translator;
    translator.setRole(37, Role::controlLeft);
    EXPECT_EQ(translator.translate(X::keyPress, 37, 1.0, false), std::nullopt);
    EXPECT_EQ(translator.flags(), ShiftKey::nonCoalesced | TapEvent::controlFlag | 0x1)
        << "the server holds our Control down, so a Shift now is Control+Shift";
    EXPECT_EQ(translator.translate(X::keyRelease, 37, 1.0, false), std::nullopt);
    EXPECT_EQ(translator.flags(), ShiftKey::nonCoalesced);
}

TEST(PostedKeys, MatchesEachPostedEventOnceAndForgetsLostOnes)
{
    PostedKeys keys;
    keys.expect(37, true, 10.0);
    keys.expect(54, true, 10.0);
    EXPECT_FALSE(keys.consume(54, false, 10.001)) << "a release is not the posted press";
    EXPECT_TRUE(keys.consume(54, true, 10.001));
    EXPECT_FALSE(keys.consume(54, true, 10.002)) << "each posted event is matched once";
    EXPECT_FALSE(keys.consume(37, true, 10.0 + PostedKeys::lifetime + 0.1)) << "lost: the user's own";
    EXPECT_TRUE(keys.isEmpty());
}

TEST(QtScreenLayout, ThePrimaryScreenComesFirstWithItsOriginAtTheBottomLeft)
{
    const QtScreenLayout layout;
    const QList<ScreenLayout::Screen> screens = layout.screens();
    ASSERT_FALSE(screens.isEmpty());
    EXPECT_EQ(screens.first().frame, ScreenRect(0, 0, 1280, 800)) << "the session's Xvfb screen";
    EXPECT_EQ(layout.toDesktop(ScreenRect(10, 700, 50, 20)), QRect(10, 80, 50, 20));
}

} // namespace
