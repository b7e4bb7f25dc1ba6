#include "TovrikCore/tour/FirstRun.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

void PrintTo(const FirstRun::Plan &plan, std::ostream *os)
{
    *os << "{showWelcome " << plan.showWelcome << ", promptAccessibility " << plan.promptAccessibility
        << ", startTap " << plan.startTap << '}';
}

// The tour asks for the permission itself, so the desktop's prompt comes only when the tour does
// not open and the program is not yet allowed.
TEST(FirstRun, PlanForEveryLaunch)
{
    struct Row
    {
        bool welcomeSeen;
        bool trusted;
        std::optional<bool> forced;
        FirstRun::Plan plan;
    };
    const Row rows[] = {
        // clang-format off
        {false, true, std::nullopt, {true, false, true}},
        {false, false, std::nullopt, {true, false, false}},
        {true, true, std::nullopt, {false, false, true}},
        {true, false, std::nullopt, {false, true, false}},
        {true, false, true, {true, false, false}},
        {true, true, true, {true, false, true}},
        {false, false, false, {false, true, false}},
        {false, true, false, {false, false, true}},
        // clang-format on
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << "seen " << row.welcomeSeen << ", trusted " << row.trusted
                                          << ", forced " << (row.forced ? int(*row.forced) : -1));
        EXPECT_EQ(FirstRun::plan(row.welcomeSeen, row.trusted, row.forced), row.plan);
    }
}

} // namespace
