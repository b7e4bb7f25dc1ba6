#pragma once

#include "TovrikCore/gesture/TriggerSide.h"

#include <QString>

// How the core's texts name a Shift key, localized at each call from the core's table.
namespace ShiftKey {

// Inside a sentence: "right Shift", "left Shift".
QString inlineName(TriggerSide side);
// Inside a sentence with the Shift symbol: "right ⇧ Shift", "left ⇧ Shift".
QString inlineNameWithSymbol(TriggerSide side);
// On a drawn key cap: "Right ⇧", "Left ⇧".
QString keycapLabel(TriggerSide side);

} // namespace ShiftKey
