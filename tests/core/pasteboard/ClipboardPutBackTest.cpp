/*
 * Checks the rule that decides, from times and flags alone, whether the old clipboard contents go
 * back, the pasted result stays, or something newer is kept. Each row hands one moment to the
 * rule, with the write fixed at 10.0 seconds, and compares the step it returns. No real clock or
 * clipboard takes part, so the rows can sit right on a deadline.
 */
#include "TovrikCore/pasteboard/ClipboardPutBack.h"
#include "RowName.h"

#include <gtest/gtest.h>

#include <string>

void PrintTo(const PutBackStep &step, std::ostream *os)
{
    // The names are looked up by the enum's number, so they must stay in the order of the kinds,
    // and a new kind needs its name here.
    static const char *const kinds[] = {"wait", "putBack", "leaveResult", "keepNewer"};
    *os << kinds[static_cast<int>(step.kind)];
    if (step.kind == PutBackStep::Kind::wait)
        *os << "(until: " << step.until << ")";
}

namespace {

// The window rows use eighths of a second so their sums are exact; the settle rows build `now` from
// the same sum the rule makes, as the paste's own clock readings would meet it.
struct StepCase
{
    const char *name;
    std::optional<double> lastReadAt;
    bool stillOurs;
    double now;
    PutBackStep expected;
    // Last and with a default, so rows without a watched field can leave it out.
    Landing landing = Landing::unwatched;
};

using Rows::PrintTo;

class ClipboardPutBackStep : public ::testing::TestWithParam<StepCase>
{
};

constexpr double written = 10.0;

TEST_P(ClipboardPutBackStep, Decides)
{
    const StepCase &c = GetParam();
    EXPECT_EQ(ClipboardPutBack::step(written, c.lastReadAt, c.stillOurs, c.landing, c.now), c.expected);
}

// A read at 10.5 settles at 10.65, and an unread result is waited for until 15.0, five seconds
// after the write. Reaching a deadline ends the wait. A read at 10.0 counts and one at 9.875 does
// not. With a watched field that has not shown the paste, the wait after a read grows to 8
// seconds. A replaced clipboard is kept at once only if nothing read the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipboardPutBackStep,
    ::testing::Values(
        StepCase{"readSettled", 10.5, true, 10.5 + 0.15, PutBackStep::putBack()},
        StepCase{"readSettling", 10.5, true, 10.5 + 0.1, PutBackStep::wait(10.5 + 0.15)},
        StepCase{"readLongAgo", 10.5, true, 13.0, PutBackStep::putBack()},
        StepCase{"readAtTheWriteItself", 10.0, true, 10.0, PutBackStep::wait(10.0 + 0.15)},
        StepCase{"readThenReplaced", 10.5, false, 10.5 + 0.1, PutBackStep::wait(10.5 + 0.15)},
        StepCase{"unreadInTime", std::nullopt, true, 14.875, PutBackStep::wait(15.0)},
        StepCase{"unreadTooLong", std::nullopt, true, 15.0, PutBackStep::leaveResult()},
        StepCase{"readBeforeThisWriteCountsAsNone", 9.875, true, 15.0, PutBackStep::leaveResult()},
        StepCase{"replacedUnread", std::nullopt, false, 10.125, PutBackStep::keepNewer()},
        StepCase{"replacedAfterAnEarlierRead", 9.5, false, 10.125, PutBackStep::keepNewer()},
        // A watched field: the paste is over when the field shows it, not when the
        // reading pauses.
        StepCase{"watchedNotLandedAfterTheSettle", 10.5, true, 10.5 + 0.5, PutBackStep::wait(10.5 + 8.0),
                 Landing::notYet},
        StepCase{"watchedLandedAtOnce", 10.5, true, 10.5 + 0.01, PutBackStep::putBack(), Landing::landed},
        StepCase{"watchedNeverLanded", 10.5, true, 10.5 + 8.0, PutBackStep::putBack(), Landing::notYet},
        StepCase{"watchedButUnread", std::nullopt, true, 15.0, PutBackStep::leaveResult(), Landing::notYet},
        StepCase{"watchedReadThenReplaced", 10.5, false, 10.5 + 0.5, PutBackStep::wait(10.5 + 8.0),
                 Landing::notYet}),
    RowName());

TEST(PutBackStep, WaitsCompareTheirDeadline)
{
    EXPECT_EQ(PutBackStep::wait(1.0), PutBackStep::wait(1.0));
    EXPECT_NE(PutBackStep::wait(1.0), PutBackStep::wait(2.0));
    EXPECT_NE(PutBackStep::putBack(), PutBackStep::leaveResult());
    // The deadline matters only for a wait: 5.0 here does not make the steps differ.
    EXPECT_EQ((PutBackStep{PutBackStep::Kind::keepNewer, 5.0}), PutBackStep::keepNewer());
}

} // namespace
