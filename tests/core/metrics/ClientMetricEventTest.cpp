/*
 * Tests the values that go into client metrics before they are sent: durations, enumeration names,
 * app and system versions, and the JSON text of a batch. Durations out of range are brought into
 * it, while versions that do not fit are refused with an empty optional. The last test puts events
 * of three kinds into a batch, compares its exact text and decodes it again.
 */
#include "RowName.h"
#include "TovrikCore/metrics/ClientMetrics.h"
#include "TovrikCore/metrics/ClientMetricsBatch.h"
#include "TovrikCore/model/Rewrite.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using E = ClientMetricEvent;

namespace {

struct DurationCase
{
    const char *name;
    std::chrono::nanoseconds duration;
    qint64 expectedMs;
};

using Rows::PrintTo;

class RewriteDuration : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(RewriteDuration, IsTruncatedToMillisecondsAndClamped)
{
    // Whole milliseconds are kept within 0 to 600000: 1900us gives 1, 599999600us gives 599999 and
    // not a rounded 600000, 2h gives 600000 and -1500ms gives 0.
    const E event = E::rewrite(E::RewriteKind::translate, E::RewriteOutcome::copied, GetParam().duration);
    EXPECT_EQ(event, (E{E::RewriteEvent{E::RewriteKind::translate, E::RewriteOutcome::copied,
                                        GetParam().expectedMs}}));
}

// Short rows: clang-format would pack them into columns.
// clang-format off
const DurationCase kDurations[] = {
    {"underOneMs", 400us, 0},
    {"oneMs", 1ms, 1},
    {"fractionTruncated", 1900us, 1},
    {"justUnderTenMinutes", 599999600us, 599999},
    {"tenMinutes", 600s, 600000},
    {"twoHours", 2h, 600000},
    {"negative", -1500ms, 0},
    {"negativeUnderOneMs", -400us, 0},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, RewriteDuration, ::testing::ValuesIn(kDurations), RowName());

TEST(MetricEnumerations, RawValuesRoundTripInDeclaredOrder)
{
    EXPECT_EQ(rawValue(E::RewriteOutcome::notPasted), "notPasted");
    EXPECT_EQ(rawValue(E::UpdaterOutcome::upToDate), "upToDate");
    EXPECT_EQ(fromRawValue<E::RewriteKind>(u"translateInto"), E::RewriteKind::translateInto);
    // The match is case-sensitive, and a name that fits no case, the empty one included, gives an
    // empty optional.
    EXPECT_EQ(fromRawValue<E::RewriteKind>(u"TranslateInto"), std::nullopt);
    EXPECT_EQ(fromRawValue<E::UpdaterAction>(u""), std::nullopt);
    const auto outcomes = allCases<E::RewriteOutcome>();
    QStringList names;
    for (auto o : outcomes)
        names.append(rawValue(o));
    // Fixes both the spelling and the order of the cases, so renaming, adding or reordering one
    // fails here.
    EXPECT_EQ(names.join(u','), "applied,copied,notPasted,mismatched,stopped,error");
}

TEST(MetricRewriteKind, KeepsOnlyWhichOfTheFourRequestsAJobMade)
{
    const Language english = Language::englishUS();
    const Language french = Language::french();
    EXPECT_EQ(E::rewriteKind(Rewrite::correct()), E::RewriteKind::correct);
    // The languages are left behind: the metric holds the kind of request and not what was
    // translated into what.
    EXPECT_EQ(E::rewriteKind(Rewrite::translate(english, french)), E::RewriteKind::translate);
    EXPECT_EQ(E::rewriteKind(Rewrite::translateInto(french)), E::RewriteKind::translateInto);
    EXPECT_EQ(E::rewriteKind(Rewrite::restyle(Rewrite::Style::email)), E::RewriteKind::restyle);
}

struct AppVersionCase
{
    const char *name;
    QString input;
    std::optional<QString> expected;
};

class AppVersionRule : public ::testing::TestWithParam<AppVersionCase>
{
};

TEST_P(AppVersionRule, NormalisesOrRefuses)
{
    EXPECT_EQ(ClientMetrics::normalizedAppVersion(GetParam().input), GetParam().expected);
}

// Outer spaces and tabs go, and the part from the plus sign on is cut, but a line break is
// refused. In "1.4.2 +57" the cut leaves a space behind, so it is refused too. The limit of 32
// characters applies after the cut: "1.0.0-" with 26 letters is exactly 32 and passes, 27 letters
// make 33, and forty letters after a plus do not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppVersionRule,
    ::testing::Values(
        AppVersionCase{"plain", "1.4.2", "1.4.2"},
        AppVersionCase{"spacesAndBuildMetadata", " \t1.4.2+57 ", "1.4.2"},
        AppVersionCase{"unicodeSpaceSeparators", QString::fromUtf16(u"\u20031.4.2\u00a0"), "1.4.2"},
        AppVersionCase{"spaceBeforePlus", "1.4.2 +57", std::nullopt},
        AppVersionCase{"trailingLineBreak", "1.4.2\n", std::nullopt},
        AppVersionCase{"twoNumbers", "1.4", std::nullopt},
        AppVersionCase{"preRelease", "2.0.0-beta.1", "2.0.0-beta.1"},
        AppVersionCase{"upperCasePreRelease", "2.0.0-Beta", std::nullopt},
        AppVersionCase{"leadingPlus", "+1.4.2", std::nullopt},
        AppVersionCase{"thirtyTwoCharacters", "1.0.0-" + QString(26, u'a'), "1.0.0-" + QString(26, u'a')},
        AppVersionCase{"thirtyThreeCharacters", "1.0.0-" + QString(27, u'a'), std::nullopt},
        AppVersionCase{"longBuildPartCutFirst", "1.0.0+" + QString(40, u'a'), "1.0.0"},
        AppVersionCase{"empty", "", std::nullopt}),
    RowName());

TEST(OsVersionRule, JoinsOneToFourNonNegativeNumbers)
{
    EXPECT_EQ(ClientMetrics::osVersionString({6, 1, 0}), "6.1.0");
    EXPECT_EQ(ClientMetrics::osVersionString({26}), "26");
    EXPECT_EQ(ClientMetrics::osVersionString({1, 2, 3, 4}), "1.2.3.4");
    // No numbers, more than four, or a negative one give no version at all instead of a shortened
    // one.
    EXPECT_EQ(ClientMetrics::osVersionString({}), std::nullopt);
    EXPECT_EQ(ClientMetrics::osVersionString({1, 2, 3, 4, 5}), std::nullopt);
    EXPECT_EQ(ClientMetrics::osVersionString({6, -1, 0}), std::nullopt);
}

TEST(KernelVersion, TakesMajorMinorAndPatchOfTheRelease)
{
    EXPECT_EQ(MetricsVersion::kernelVersion("6.1.0-18-amd64"), (QList<qint64>{6, 1, 0}));
    // Reading stops after three numbers, so the fourth, 1, is dropped.
    EXPECT_EQ(MetricsVersion::kernelVersion("5.15.133.1-microsoft-standard-WSL2"),
              (QList<qint64>{5, 15, 133}));
    // A missing patch number counts as 0. A release without leading numbers gives an empty list,
    // which osVersionString refuses.
    EXPECT_EQ(MetricsVersion::kernelVersion("6.8-rc1"), (QList<qint64>{6, 8, 0}));
    EXPECT_EQ(MetricsVersion::kernelVersion("unknown"), QList<qint64>{});
    // The running kernel always gives three numbers that the metrics accept.
    const QList<qint64> running = MetricsVersion::currentKernelVersion();
    ASSERT_EQ(running.size(), 3);
    EXPECT_TRUE(ClientMetrics::osVersionString(running));
}

TEST(ClientMetricsBatch, EncodesKeysInTheirFixedOrder)
{
    const ClientMetricsBatch batch{"linux",
                                   "1.4.2",
                                   "6.1.0",
                                   {E::rewrite(E::RewriteKind::restyle, E::RewriteOutcome::applied, 1234ms),
                                    E::hookStall(3),
                                    E::updater(E::UpdaterAction::install, E::UpdaterOutcome::installed)}};
    // The text is compared as a whole, so key order counts; a QJsonObject would sort its keys and
    // put appVersion first.
    EXPECT_EQ(batch.encode().toStdString(),
              R"({"platform":"linux","appVersion":"1.4.2","osVersion":"6.1.0","events":[)"
              R"({"kind":"rewrite","rewriteKind":"restyle","outcome":"applied","durationMs":1234},)"
              R"({"kind":"hookStall","count":3},)"
              R"({"kind":"updater","action":"install","outcome":"installed"}]})");
    EXPECT_EQ(ClientMetricsBatch::decode(batch.encode()), batch);
}

} // namespace
