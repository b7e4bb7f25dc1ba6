#include "TovrikCore/tour/FirstRun.h"

FirstRun::Plan FirstRun::plan(bool welcomeSeen, bool trusted, std::optional<bool> forcedWelcome)
{
    Plan plan;
    plan.showWelcome = forcedWelcome.value_or(!welcomeSeen);
    plan.startTap = trusted;
    // The tour asks for the permission on a screen of its own, with an explanation first.
    plan.promptAccessibility = !plan.showWelcome && !trusted;
    return plan;
}
