#pragma once

#include <optional>

// The first-launch rule: whether the welcome tour opens, whether the desktop's accessibility
// prompt is shown, and whether the Shift-key tap starts. The launch applies it with no forced
// value; the tour's own prompt stands in for the desktop's as long as the tour is still to come.
class FirstRun
{
public:
    struct Plan
    {
        bool showWelcome = false;
        bool promptAccessibility = false;
        bool startTap = false;
        friend bool operator==(const Plan &, const Plan &) = default;
    };

    // The plan for a launch: `welcomeSeen` from the preferences, `trusted` whether the program may
    // watch keys and read text now, `forcedWelcome` an override of the tour decision.
    static Plan plan(bool welcomeSeen, bool trusted, std::optional<bool> forcedWelcome = std::nullopt);

    FirstRun() = delete;
};
