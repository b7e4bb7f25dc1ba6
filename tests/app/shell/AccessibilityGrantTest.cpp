// The key tap's start at launch and the wait for the desktop's permission, on virtual time.
#include "Tovrik/shell/AccessibilityGrant.h"
#include "TovrikCore/runtime/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// Elapsed uptime stays finite, so comparing it with infinity is false however far the clock is
// advanced.
constexpr double never = std::numeric_limits<double>::infinity();

// The desktop as the grant sees it: the permission and a working tap arrive after given seconds.
struct Desk
{
    Desk(VirtualScheduler &scheduler, double trusted, double tap)
        : time(scheduler), trustedAfter(trusted), tapAfter(tap), launched(scheduler.uptime())
    {
    }

    VirtualScheduler &time;
    double trustedAfter;
    double tapAfter;
    // Uptime when the desk was built. Both delays count from here, so they do not depend on the
    // clock starting at zero.
    double launched;
    int asked = 0;
    QList<double> starts; // seconds after launch of each start of the tap
    int startsWhileUntrusted = 0;

    bool isTrusted() const { return time.uptime() - launched >= trustedAfter; }
    // The closures are, in order, the permission check, the start and the request to the desktop.
    // They capture this, so the desk has to outlive every call the grant makes through them.
    AccessibilityGrant::KeyTap keyTap()
    {
        return {[this] { return isTrusted(); },
                [this] {
                    starts.append(time.uptime() - launched);
                    if (!isTrusted())
                        ++startsWhileUntrusted;
                    // False reports a failed start. With tapAfter at 2, the starts at 0 and 1 fail
                    // and the one at 2 works, which gives {0, 1, 2}.
                    return time.uptime() - launched >= tapAfter;
                },
                [this] { ++asked; }};
    }
};

struct LaunchCase
{
    const char *name;
    double trustedAfter;
    double tapAfter;
    bool askFirst;
    int asked;
    QList<double> starts;
    QList<bool> notices;
};

void PrintTo(const LaunchCase &c, std::ostream *os)
{
    *os << c.name;
}

class KeyTapLaunch : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(KeyTapLaunch, StartsTheTapOnceTheDesktopAllowsIt)
{
    const LaunchCase &c = GetParam();
    VirtualScheduler time;
    Desk desk{time, c.trustedAfter, c.tapAfter};
    AccessibilityGrant grant(desk.isTrusted());
    QList<bool> notices;
    QObject::connect(&grant, &AccessibilityGrant::hasAccessibilityChanged,
                     [&](bool granted) { notices.append(granted); });

    grant.startKeyTap(desk.keyTap(), time, desk.isTrusted(), c.askFirst);
    time.advance(60);
    EXPECT_EQ(desk.asked, c.asked);
    EXPECT_EQ(desk.starts, c.starts) << "once a second until the tap runs, then never again";
    EXPECT_EQ(desk.startsWhileUntrusted, 0) << "the tap is never started without the permission";
    EXPECT_EQ(notices, c.notices);
    EXPECT_EQ(grant.hasAccessibility(), c.trustedAfter != never);
    // In every row the last start is the one that worked.
    EXPECT_EQ(grant.isWaitingForKeyTap(), c.starts.isEmpty());
}

// With the permission arriving at 2.5, the looks at 1 and 2 find nothing and the one at 3 starts
// the tap, hence {3} and a single true notice. In the rows allowed from the start, the grant is
// built with true already, so no change is announced.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyTapLaunch,
    ::testing::Values(LaunchCase{"allowed", 0, 0, false, 0, {0}, {}},
                      LaunchCase{"allowedButTheTapFailsTwice", 0, 2, false, 0, {0, 1, 2}, {}},
                      LaunchCase{"missingThenGranted", 2.5, 0, true, 1, {3}, {true}},
                      LaunchCase{"missingOnAFirstRunTheTourAsks", 2.5, 0, false, 0, {3}, {true}},
                      LaunchCase{"neverGranted", never, 0, true, 1, {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeyTapWait, AGrantGoneWhileWaitingStartsNothingAndLeavesNoSleepBehind)
{
    VirtualScheduler time;
    Desk desk{time, never, 0};
    auto grant = std::make_unique<AccessibilityGrant>(false);
    grant->startKeyTap(desk.keyTap(), time, false, false);
    time.advance(1.5);
    ASSERT_EQ(time.sleeperCount(), 1) << "the poll waits for its next look";
    grant.reset();
    // The permission would now be found, so a poll that outlived the grant would add a start
    // during the next ten seconds.
    desk.trustedAfter = 0;
    time.advance(10);
    EXPECT_TRUE(desk.starts.isEmpty());
    EXPECT_EQ(time.sleeperCount(), 0);
}

} // namespace
