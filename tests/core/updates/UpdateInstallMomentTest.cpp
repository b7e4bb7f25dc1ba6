/*
 * Checks when an update may be installed: either on a timer tick that carries an idle time, or at
 * the moment the user is away. Each row builds one moment, asks shouldInstall() with the busy and
 * open-window flags, and compares the answer. Either flag alone vetoes the install, whichever kind
 * of moment it is.
 */
#include "TovrikCore/updates/UpdateInstallMoment.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

struct MomentCase
{
    const char *name;
    UpdateInstallMoment moment;
    bool isBusy;
    bool hasOpenWindow;
    bool expected;
};

using Rows::PrintTo;

class InstallDecision : public ::testing::TestWithParam<MomentCase>
{
};

TEST_P(InstallDecision, Decides)
{
    const MomentCase &c = GetParam();
    EXPECT_EQ(c.moment.shouldInstall(c.isBusy, c.hasOpenWindow), c.expected);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// The threshold is inclusive: 599.999 says no and 600.0 says yes. NaN must also say no, which a
// test written as idle >= threshold gives and one written as !(idle < threshold) would not.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallDecision,
    ::testing::Values(MomentCase{"idle599", UpdateInstallMoment::tick(599.0), false, false, false},
                      MomentCase{"idleJustUnder600", UpdateInstallMoment::tick(599.999), false, false, false},
                      MomentCase{"idle600", UpdateInstallMoment::tick(600.0), false, false, true},
                      MomentCase{"idleAnHour", UpdateInstallMoment::tick(3600.0), false, false, true},
                      MomentCase{"idleNaN", UpdateInstallMoment::tick(nan), false, false, false},
                      MomentCase{"idleInfinite",
                                 UpdateInstallMoment::tick(std::numeric_limits<double>::infinity()), false,
                                 false, true},
                      MomentCase{"idleButBusy", UpdateInstallMoment::tick(3600.0), true, false, false},
                      MomentCase{"idleButWindowOpen", UpdateInstallMoment::tick(3600.0), false, true, false},
                      MomentCase{"away", UpdateInstallMoment::away(), false, false, true},
                      MomentCase{"awayButBusy", UpdateInstallMoment::away(), true, false, false},
                      MomentCase{"awayButWindowOpen", UpdateInstallMoment::away(), false, true, false},
                      MomentCase{"awayBusyAndWindow", UpdateInstallMoment::away(), true, true, false}),
    RowName());

TEST(UpdateInstallMoment, EqualityAndConstants)
{
    EXPECT_EQ(UpdateInstallMoment::away(), UpdateInstallMoment::away());
    EXPECT_EQ(UpdateInstallMoment::tick(12.5), UpdateInstallMoment::tick(12.5));
    EXPECT_FALSE(UpdateInstallMoment::tick(12.5) == UpdateInstallMoment::tick(13.0));
    // Both would install when nothing is in the way, yet they are different moments.
    EXPECT_FALSE(UpdateInstallMoment::tick(600) == UpdateInstallMoment::away());
    // Follows floating-point comparison, where NaN is unequal even to itself.
    EXPECT_FALSE(UpdateInstallMoment::tick(nan) == UpdateInstallMoment::tick(nan));
    // At these values ten tick intervals make up the threshold.
    EXPECT_EQ(UpdateInstallMoment::idleThreshold, 600.0);
    EXPECT_EQ(UpdateInstallMoment::tickInterval, 60.0);
}

} // namespace
